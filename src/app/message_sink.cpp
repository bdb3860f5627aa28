#include "app/message_sink.h"

#include <QMessageBox>

namespace corvane {

BoxSink& BoxSink::instance() {
  static BoxSink sink;
  return sink;
}

void BoxSink::show(MessageKind kind, const std::string& text) {
  const QString t = QString::fromStdString(text);
  messages << t;
  if (onMessage) onMessage(kind, t);
  if (!interactive_) return;
  ++open_;
  if (kind == MessageKind::Tip)
    QMessageBox::information(parent_, QStringLiteral("提示"), t);
  else
    QMessageBox::warning(parent_, QStringLiteral("提示"), t);
  --open_;
}

bool BoxSink::ask(const QString& question, const QString& caption, bool okCancel) {
  questions << question;
  if (!interactive_) {
    if (answers_.empty()) return defaultAnswer;
    const bool a = answers_.front();
    answers_.pop_front();
    return a;
  }
  ++open_;
  const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
  const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
  const auto answer = okCancel ? QMessageBox::warning(parent_, caption, question, yes | no, no)
                               : QMessageBox::question(parent_, caption, question, yes | no, no);
  --open_;
  return answer == yes;
}

}  // namespace corvane
