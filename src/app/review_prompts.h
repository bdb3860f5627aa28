// How the review and tool windows talk to the trader: messages (the engines'
// MessageSink) and yes/no questions. The program uses message boxes; tests answer
// from a script.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "common/messages.h"

namespace corvane {

class Prompter : public MessageSink {
 public:
  // A Yes/No question; true for Yes.
  virtual bool ask(const std::string& question, const std::string& caption) = 0;
};

// Message boxes over `parent`. Tips (confirmations, success) appear only while
// `tipsOn` says so (always when it is empty).
class BoxPrompter final : public Prompter {
 public:
  explicit BoxPrompter(QWidget* parent = nullptr, std::function<bool()> tipsOn = {})
      : parent_(parent), tipsOn_(std::move(tipsOn)) {}
  void show(MessageKind kind, const std::string& text) override;
  bool ask(const std::string& question, const std::string& caption) override;

 private:
  QWidget* parent_;
  std::function<bool()> tipsOn_;
};

class BoxSink;

// The application's message boxes (BoxSink) as a Prompter; tips only while
// `tipsOn` says so (always when it is empty).
class BoxSinkPrompter final : public Prompter {
 public:
  explicit BoxSinkPrompter(BoxSink& sink, std::function<bool()> tipsOn = {})
      : sink_(sink), tipsOn_(std::move(tipsOn)) {}
  void show(MessageKind kind, const std::string& text) override;
  bool ask(const std::string& question, const std::string& caption) override;

 private:
  BoxSink& sink_;
  std::function<bool()> tipsOn_;
};

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string ss(const QString& text) { return text.toStdString(); }

}  // namespace corvane
