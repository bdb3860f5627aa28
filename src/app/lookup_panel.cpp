/*
 * A drop-down finder that sits in the bottom-right corner of its parent and narrows a list of
 * instrument entries as the trader types. open() fills the edit and runs filter(), which
 * upper-cases the text, asks the entries callback for a fresh list and keeps the matches with the
 * first one selected. A filter on the edit and the list turns the arrow keys, Esc and Enter into
 * moves and into finish(), which hides the panel and emits closed() and then, only for a chosen
 * non-empty entry, picked(). Rows are painted by RowDelegate, which asks the hidden callback on
 * every paint whether names are shown.
 */
#include "app/lookup_panel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/login_window.h"
#include "session/keys.h"

namespace corvane {
namespace {

// Rows 18 pixels high: highlight background and yellow text when selected,
// white background and blue text otherwise; CODE padded to 8 then NAME.
class RowDelegate : public QStyledItemDelegate {
 public:
  // The hidden callback is stored as given; an empty one is allowed and paint() then treats names
  // as shown.
  RowDelegate(std::function<bool()> hidden, QObject* parent) : QStyledItemDelegate(parent), hidden_(std::move(hidden)) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // A fixed height lets the list, which is set to uniform item sizes, work out every row from
    // this one hint.
    return {option.rect.width(), 18};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? option.palette.highlight().color() : QColor(Qt::white));
    QFont f = option.font;
    f.setPointSize(11);
    p->setFont(f);
    p->setPen(selected ? QColor(Qt::yellow) : QColor(Qt::blue));
    // The callback is asked on every paint, so a change to the name setting shows at the next
    // repaint without refilling the list.
    const QString text = QString::fromStdString(
        LookupRowText(index.data().toString().toStdString(), !(hidden_ && hidden_())));
    // The rectangle is inset 4 pixels on the left and 2 on the right so the text does not touch
    // the row's edges.
    p->drawText(option.rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  }

 private:
  std::function<bool()> hidden_;
};

}  // namespace

LookupPanel::LookupPanel(std::function<std::vector<std::string>()> entries, std::function<bool()> hidden,
                         QWidget* parent)
    : QFrame(parent), entries_(std::move(entries)), hidden_(std::move(hidden)) {
  // The fixed 230 by 260 size is what open() and the main window's resize use to place the panel
  // in the parent's bottom-right corner.
  setFrameShape(QFrame::Box);
  setFixedSize(230, 260);
  codeEdit_ = new QLineEdit(this);
  // Input methods are off so each key reaches the edit as a plain key press, which the typed-text
  // filter and the key handling expect.
  codeEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);
  entryList_ = new QListWidget(this);
  codeEdit_->setObjectName(QStringLiteral("Gpcode"));  // the form's names
  entryList_->setObjectName(QStringLiteral("Gplist"));
  // The delegate shares the panel's hidden callback and is owned by the list, so it goes when the
  // list goes.
  entryList_->setItemDelegate(new RowDelegate(hidden_, entryList_));
  entryList_->setUniformItemSizes(true);
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("×"));
  close_->setAutoRaise(true);
  auto* top = new QHBoxLayout;
  top->addWidget(codeEdit_);
  top->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(entryList_);
  // Both children get this panel as their event filter so Esc and Enter work whether the focus is
  // in the edit or in the list.
  codeEdit_->installEventFilter(this);
  entryList_->installEventFilter(this);
  // textEdited fires only for the trader's own edits, so the setText calls inside filter() and
  // open() do not run filter() again.
  connect(codeEdit_, &QLineEdit::textEdited, this, &LookupPanel::filter);
  connect(close_, &QToolButton::clicked, this, [this] { finish(false); });
  // A double click picks the clicked row directly rather than the current one, with closed() still
  // emitted before picked().
  connect(entryList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const QString entry = item->text();
    hide();
    emit closed();
    emit picked(entry);
  });
  // The panel starts hidden and only open() shows it.
  hide();
}

void LookupPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The background picture is drawn afresh at the panel's current size on every paint, and the
  // frame's own painting follows so the box border stays on top.
  p.drawPixmap(0, 0, DrawLoginBackground(width(), height()));
  QFrame::paintEvent(event);
}

void LookupPanel::open(const QString& first) {
  // With no parent the panel keeps its position; otherwise its bottom-right corner meets the
  // parent's, for example (400, 300) in a 630 by 560 parent.
  if (auto* w = parentWidget()) move(w->width() - width(), w->height() - height());
  codeEdit_->setText(first);
  // setText does not emit textEdited, so the first filter is run here by hand; an empty first text
  // closes the panel again at once.
  filter(first);
  show();
  raise();
  codeEdit_->setFocus();
  // The cursor goes to the end so the next key typed is appended after the opening character.
  codeEdit_->setCursorPosition(codeEdit_->text().size());
}

QStringList LookupPanel::shownEntries() const {
  QStringList out;
  for (int i = 0; i < entryList_->count(); ++i) out << entryList_->item(i)->text();
  return out;
}

void LookupPanel::filter(const QString& typed) {
  // Matching works on upper case: typing "rb" rewrites the edit to "RB" and looks up "RB".
  const QString text = typed.toUpper();
  if (text.isEmpty()) {
    // Clearing the edit, for example with Backspace on its last character, closes the panel
    // without a pick.
    finish(false);
    return;
  }
  if (codeEdit_->text() != text) {
    codeEdit_->setText(text);
    codeEdit_->setCursorPosition(text.size());
  }
  entryList_->clear();
  // The entry list is fetched again on every keystroke, so a changed list shows without reopening
  // the panel.
  for (const std::string& e : LookupMatches(entries_(), text.toStdString())) entryList_->addItem(QString::fromStdString(e));
  // The first match is selected so Enter alone picks it; with no matches nothing is current and
  // Enter closes without a pick.
  if (entryList_->count() > 0) entryList_->setCurrentRow(0);
}

void LookupPanel::finish(bool pick) {
  QString entry;
  // The entry is taken before hide() so it is read while the list still holds the current row.
  if (pick && entryList_->currentItem()) entry = entryList_->currentItem()->text();
  hide();
  emit closed();
  // closed() always comes before picked(), so a receiver of closed() acts before the picked entry
  // is handled.
  if (!entry.isEmpty()) emit picked(entry);
}

bool LookupPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled here; every other event goes on to the base class.
  if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Down:
      if (watched == codeEdit_) {
        // Down in the edit moves the list's selection one row and stops at the last row; with an
        // empty list the bound is -1, which leaves no row current.
        entryList_->setCurrentRow(std::min(entryList_->currentRow() + 1, entryList_->count() - 1));
        return true;
      }
      break;
    case Qt::Key_Up:
      if (watched == codeEdit_) {
        // Up stops at the first row; in the list itself the arrow keys fall through to its own
        // handling.
        entryList_->setCurrentRow(std::max(entryList_->currentRow() - 1, 0));
        return true;
      }
      break;
    // Esc and Enter are taken from both the edit and the list and are not passed on.
    case Qt::Key_Escape:
      finish(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish(true);
      return true;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace corvane
