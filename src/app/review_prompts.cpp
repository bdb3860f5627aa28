/*
 * Implements the two Prompter kinds. BoxPrompter shows a critical, warning or information message
 * box over its parent, chosen by message kind. BoxSinkPrompter passes both calls to a shared
 * BoxSink. Both drop Tip messages whenever a tipsOn callback is set and returns false.
 */
#include "app/review_prompts.h"

#include <QMessageBox>

#include "app/message_sink.h"

namespace corvane {

void BoxPrompter::show(MessageKind kind, const std::string& text) {
  if (kind == MessageKind::Tip && tipsOn_ && !tipsOn_()) return;
  const QString caption = QStringLiteral("提示");
  if (kind == MessageKind::Error)
    QMessageBox::critical(parent_, caption, qs(text));
  else if (kind == MessageKind::Refusal)
    QMessageBox::warning(parent_, caption, qs(text));
  else
    QMessageBox::information(parent_, caption, qs(text));
}

bool BoxPrompter::ask(const std::string& question, const std::string& caption) {
  // No is the default button, so pressing Enter without choosing answers false.
  return QMessageBox::question(parent_, qs(caption), qs(question), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void BoxSinkPrompter::show(MessageKind kind, const std::string& text) {
  if (kind == MessageKind::Tip && tipsOn_ && !tipsOn_()) return;
  sink_.show(kind, text);
}

bool BoxSinkPrompter::ask(const std::string& question, const std::string& caption) {
  return sink_.ask(qs(question), qs(caption));
}

}  // namespace corvane
