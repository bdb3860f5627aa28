// A date box in which what the trader types replaces the part clicked (year,
// month or day). The box on its own puts typed digits beside the ones at the
// cursor: "2023" typed into the year 2025 makes a number it drops, and the
// year stays 2025.
#pragma once

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace corvane {

class SelectPartOnClick final : public QObject {
 public:
  explicit SelectPartOnClick(QDateTimeEdit* box) : QObject(box), box_(box) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn) {
      // After the click has moved the cursor: the part under it, selected.
      QPointer<QDateTimeEdit> box = box_;
      QTimer::singleShot(0, box_, [box] {
        if (box && box->currentSection() != QDateTimeEdit::NoSection) box->setSelectedSection(box->currentSection());
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QDateTimeEdit* box_;
};

inline void selectPartOnClick(QDateTimeEdit* box) {
  if (QLineEdit* edit = box->findChild<QLineEdit*>()) edit->installEventFilter(new SelectPartOnClick(box));
}

}  // namespace corvane
