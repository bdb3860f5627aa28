// How the windows show the system's messages: a modal box per message (tips as
// information, refusals and errors as warnings) and Yes/No questions. Every
// message and question is also kept, so tests read them; with boxes switched
// off (tests, scripted runs) nothing is shown and questions take the queued or
// default answer.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>

#include "common/messages.h"

class QWidget;

namespace corvane {

class BoxSink final : public MessageSink {
 public:
  // The application's one sink.
  static BoxSink& instance();

  void show(MessageKind kind, const std::string& text) override;
  // A Yes/No question (OK/Cancel when okCancel); true for Yes/OK.
  bool ask(const QString& question, const QString& caption = QStringLiteral("提示"), bool okCancel = false);

  // Boxes on (default) or off.
  void setInteractive(bool on) { interactive_ = on; }
  bool interactive() const { return interactive_; }
  // Without boxes: the answers of the next questions (else defaultAnswer).
  void queueAnswer(bool yes) { answers_.push_back(yes); }
  bool defaultAnswer = true;
  // The window the boxes are centred on.
  void setParentWindow(QWidget* w) { parent_ = w; }
  // Every message shown so far ("text"), and every question asked.
  QStringList messages, questions;
  std::function<void(MessageKind, const QString&)> onMessage;  // also told of each message
  void clear() {
    messages.clear();
    questions.clear();
  }
  bool boxOpen() const { return open_ > 0; }

 private:
  bool interactive_ = true;
  std::deque<bool> answers_;
  QWidget* parent_ = nullptr;
  int open_ = 0;
};

}  // namespace corvane
