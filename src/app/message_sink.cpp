/*
 * Shows each message in a modal box and asks Yes/No or OK/Cancel questions, recording every
 * message and question before anything else so tests can read them even with boxes off. The open_
 * counter is raised around each exec, so boxOpen stays true while any box is up, including one
 * opened from inside another.
 */
#include "app/message_sink.h"

#include <QMessageBox>
#include <QPushButton>

namespace corvane {

BoxSink& BoxSink::instance() {
  static BoxSink sink;
  return sink;
}

void BoxSink::show(MessageKind kind, const std::string& text) {
  const QString t = QString::fromStdString(text);
  messages << t;
  if (onMessage) onMessage(kind, t);
  // Without boxes the message is only recorded and passed to onMessage.
  if (!interactive_) return;
  ++open_;
  QMessageBox box(kind == MessageKind::Tip ? QMessageBox::Information : QMessageBox::Warning,
                  QStringLiteral("提示"), t, QMessageBox::Ok, parent_);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
  --open_;
}

bool BoxSink::ask(const QString& question, const QString& caption, bool okCancel) {
  questions << question;
  if (!interactive_) {
    // Queued answers are used first, in the order they were queued; once the queue is empty, every
    // question gets defaultAnswer.
    if (answers_.empty()) return defaultAnswer;
    const bool a = answers_.front();
    answers_.pop_front();
    return a;
  }
  ++open_;
  const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
  const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
  QMessageBox box(okCancel ? QMessageBox::Warning : QMessageBox::Question, caption, question, yes | no, parent_);
  // No is the default button, so pressing Enter declines.
  box.setDefaultButton(no);
  // The buttons speak the program's language whatever translations are installed.
  box.button(yes)->setText(okCancel ? QStringLiteral("确定") : QStringLiteral("是"));
  box.button(no)->setText(okCancel ? QStringLiteral("取消") : QStringLiteral("否"));
  const bool answer = box.exec() == yes;
  --open_;
  return answer;
}

}  // namespace corvane
