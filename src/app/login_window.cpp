/*
 * Draws the login window's chart-like backdrop and runs the login and account windows against a
 * net::LoginService. TFrmLogin is frameless: it paints a precomputed pixmap, can be dragged by any
 * free spot, and starts with the service's saved credentials. The login button or Enter sends the
 * fields to the service, whose outcome decides whether the dialog accepts, whether fields clear
 * and which field gets focus. TFrmAdd has two tabs, creating an account and changing a password,
 * both going through the same service. After a successful creation, the login window copies the
 * new name and password into its fields.
 */
#include "app/login_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/message_sink.h"
#include "net/loginservice.h"

namespace corvane {

// A fixed random seed means the same size always gives the same picture. There is one candle every
// 11 pixels, so a 500-wide window gets 45 candles.
QPixmap DrawLoginBackground(int width, int height) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(10, 22, 48));
  sky.setColorAt(0.65, QColor(18, 46, 86));
  sky.setColorAt(1, QColor(6, 14, 30));
  p.fillRect(pm.rect(), sky);
  // Grid of a price chart.
  p.setPen(QPen(QColor(255, 255, 255, 18), 1));
  // Faint horizontal lines run every 24 px starting at y=20, and vertical lines every 40 px.
  for (int y = 20; y < height; y += 24) p.drawLine(0, y, width, y);
  for (int x = 0; x < width; x += 40) p.drawLine(x, 0, x, height);
  // Candles along a rising, wavy path (a fixed seed: the same picture each time).
  QRandomGenerator rng(20240607);
  const int n = width / 11;
  double price = height * 0.78;
  QPainterPath average;
  std::vector<double> closes;
  for (int i = 0; i < n; ++i) {
    const double open = price;
    // The drift is -0.9 plus a sine of amplitude 2.4 with a period of about 31 candles. Noise adds
    // roughly ±8.3, and since negative steps move upwards on screen, the bias makes the path rise.
    const double drift = -0.9 + 6.0 * std::sin(i / 5.0) * 0.4;
    const double close = open + drift + (rng.bounded(200) - 100) / 12.0;
    // The wick extends 0 to 11 pixels above the body (high) and below it (low).
    const double high = std::min(open, close) - rng.bounded(12);
    const double low = std::max(open, close) + rng.bounded(12);
    const int x = 6 + i * 11;
    const bool up = close < open;  // screen y grows downwards
    const QColor c = up ? QColor(230, 70, 70, 150) : QColor(60, 200, 170, 130);
    p.setPen(QPen(c, 1));
    p.drawLine(QPointF(x + 3.5, high), QPointF(x + 3.5, low));
    // The body is at least 2 px tall, so flat candles stay visible.
    const QRectF body(x, std::min(open, close), 7, std::max(2.0, std::abs(close - open)));
    if (up) p.fillRect(body, c);
    else p.drawRect(body);
    closes.push_back(close);
    // The next open is clamped to 35%–92% of the height, which keeps the path inside the window.
    // At height 287 this is roughly 100 to 264.
    price = std::clamp(close, height * 0.35, height * 0.92);
  }
  for (std::size_t i = 0; i < closes.size(); ++i) {
    double sum = 0;
    int k = 0;
    // Computes a five-close moving average. The first four points average only the closes seen so
    // far, so point 1 is (c0+c1)/2.
    for (std::size_t j = i >= 4 ? i - 4 : 0; j <= i; ++j, ++k) sum += closes[j];
    // x is 9.5 + 11i, the centre of candle i's body (6 + 11i + 3.5).
    const QPointF pt(9.5 + static_cast<double>(i) * 11, sum / k);
    if (i == 0) average.moveTo(pt);
    else average.lineTo(pt);
  }
  p.setPen(QPen(QColor(255, 200, 60, 170), 2));
  p.drawPath(average);
  // A veil on the left where the fields are.
  QLinearGradient veil(0, 0, width, 0);
  veil.setColorAt(0, QColor(6, 14, 30, 150));
  veil.setColorAt(0.6, QColor(6, 14, 30, 40));
  veil.setColorAt(1, QColor(6, 14, 30, 0));
  p.fillRect(pm.rect(), veil);
  return pm;
}

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QLabel* whiteLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: #e8eef8;"));
  return l;
}

}  // namespace

// Construction reads the saved credentials and service text from the service. Local databases are
// prepared later, on first show.
TFrmLogin::TFrmLogin(net::LoginService& service, QWidget* parent) : QDialog(parent), service_(service) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Corvane"));
  setFixedSize(500, 287);
  background_ = DrawLoginBackground(500, 287);

  auto* title = new QLabel(QStringLiteral("Corvane"), this);
  QFont tf = title->font();
  tf.setPointSize(24);
  tf.setBold(true);
  title->setFont(tf);
  title->setStyleSheet(QStringLiteral("color: #ffd36a;"));
  auto* subtitle = whiteLabel(QStringLiteral("期货交易训练系统"), this);

  nameEdit_ = new QLineEdit(this);
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setEchoMode(QLineEdit::Password);  // shown as dots
  for (auto* e : {nameEdit_, passwordEdit_}) {
    e->setFixedWidth(190);
    // Pressing Enter in either field logs in.
    connect(e, &QLineEdit::returnPressed, this, &TFrmLogin::login);
  }
  rememberBox_ = new QCheckBox(QStringLiteral("记住密码"), this);
  rememberBox_->setStyleSheet(QStringLiteral("color: #e8eef8;"));
  loginButton_ = new QPushButton(QStringLiteral("登录"), this);
  closeButton_ = new QPushButton(QStringLiteral("退出"), this);
  addUserButton_ = new QPushButton(QStringLiteral("注册账号"), this);
  addUserButton_->setFlat(true);
  addUserButton_->setStyleSheet(QStringLiteral("color: #9fd0ff; text-decoration: underline; border: none;"));
  addUserButton_->setCursor(Qt::PointingHandCursor);
  loginButton_->setDefault(true);
  messageLabel_ = whiteLabel(QString(), this);
  messageLabel_->setStyleSheet(QStringLiteral("color: #ffb0a0;"));
  messageLabel_->setWordWrap(true);
  versionLabel_ = whiteLabel(QString(), this);
  versionLabel_->setCursor(Qt::PointingHandCursor);
  versionLabel_->setStyleSheet(QStringLiteral("color: #b8c4d8;"));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->addWidget(whiteLabel(QStringLiteral("账 号："), this), 0, 0);
  grid->addWidget(nameEdit_, 0, 1);
  grid->addWidget(whiteLabel(QStringLiteral("密 码："), this), 1, 0);
  grid->addWidget(passwordEdit_, 1, 1);
  auto* checkRow = new QHBoxLayout;
  checkRow->addWidget(rememberBox_);
  checkRow->addStretch();
  checkRow->addWidget(addUserButton_);
  grid->addLayout(checkRow, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loginButton_);
  buttons->addWidget(closeButton_);
  grid->addLayout(buttons, 3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(36, 16, 24, 8);
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addSpacing(14);
  auto* row = new QHBoxLayout;
  row->addLayout(grid);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(messageLabel_);
  layout->addStretch();

  // The controls answer to the names the form gives them.
  const std::pair<QObject*, const char*> formNames[] = {
      {nameEdit_, "edtname"},         {passwordEdit_, "edtPass"},     {rememberBox_, "ckname"},
      {loginButton_, "btnLogin"},     {closeButton_, "btnClose"},     {addUserButton_, "btnAddUser"},
      {messageLabel_, "lblMSG"},      {versionLabel_, "lblVerison"}};
  // Object names let other code find these controls with findChild.
  for (const auto& [control, name] : formNames) control->setObjectName(QString::fromLatin1(name));

  connect(loginButton_, &QPushButton::clicked, this, &TFrmLogin::login);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(addUserButton_, &QPushButton::clicked, this, &TFrmLogin::openAccount);
  // clicked fires only on user toggles, not on the setChecked call below. Filling in saved
  // credentials therefore does not report a change.
  connect(rememberBox_, &QCheckBox::clicked, this, [this](bool on) {
    service_.rememberChanged(s(nameEdit_->text()), s(passwordEdit_->text()), on);
  });

  // open() is called before the fields are filled from its result.
  const net::SavedCredentials saved = service_.open();
  // Which service answered: a second program over another home gets its own.
  serviceLabel_ = whiteLabel(QString(), this);
  serviceLabel_->setObjectName(QStringLiteral("serviceLabel"));
  serviceLabel_->setStyleSheet(QStringLiteral("color: #b8c4d8;"));
  const QString answered = q(service_.serviceText());
  serviceLabel_->setToolTip(answered);
  // Long service text is shortened in the middle to 330 px, and the full text is kept in the
  // tooltip.
  serviceLabel_->setText(serviceLabel_->fontMetrics().elidedText(answered, Qt::ElideMiddle, 330));
  serviceLabel_->adjustSize();
  // The label is placed by hand at the bottom-left, outside any layout, which relies on the fixed
  // height set above.
  serviceLabel_->move(10, height() - serviceLabel_->height() - 6);
  nameEdit_->setText(q(saved.name));
  passwordEdit_->setText(q(saved.password));
  rememberBox_->setChecked(saved.remember);
}

void TFrmLogin::showEvent(QShowEvent* event) {
  // The first show prepares the databases and places the version label at the bottom-right. Later
  // shows only recentre the window and set focus.
  if (!prepared_) {
    prepared_ = true;
    service_.prepareLocalDatabases();
    versionLabel_->setText(QStringLiteral("版本 ") + QStringLiteral(CORVANE_VERSION));
    versionLabel_->adjustSize();
    versionLabel_->move(width() - versionLabel_->width() - 10, height() - versionLabel_->height() - 6);
  }
  // Recentres on the current screen's available area on every show.
  if (auto* sc = screen()) move(sc->availableGeometry().center() - rect().center());
  (nameEdit_->text().isEmpty() ? nameEdit_ : passwordEdit_)->setFocus();
  QDialog::showEvent(event);
}

// The background is drawn 1:1, which fits because the window's fixed size matches the pixmap. A
// thin translucent gold frame is drawn on the edge.
void TFrmLogin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
  p.setPen(QColor(255, 211, 106, 120));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A left press on the version label opens a web page instead of starting a drag. Any other left
// press starts dragging from the press point.
void TFrmLogin::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (versionLabel_->geometry().contains(event->position().toPoint())) {
      QDesktopServices::openUrl(QUrl(QStringLiteral("https://corvane.example.org/")));
      return;
    }
    dragging_ = true;
    dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void TFrmLogin::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragFrom_);
}

void TFrmLogin::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// On success the dialog accepts and nothing else changes. Otherwise the outcome's label becomes
// the message, the fields may clear, and focus goes where the outcome says.
void TFrmLogin::login() {
  const net::LoginOutcome outcome = service_.login(s(nameEdit_->text()), s(passwordEdit_->text()), rememberBox_->isChecked());
  if (outcome.ok) {
    accept();
    return;
  }
  messageLabel_->setText(q(outcome.label));  // this attempt's result only
  if (outcome.clearFields) {
    nameEdit_->clear();
    passwordEdit_->clear();
  }
  (outcome.focusPassword ? passwordEdit_ : nameEdit_)->setFocus();
}

// Runs the account window modally. Only a successful creation sets addedName, so cancelling or
// failing leaves the login fields as they were.
void TFrmLogin::openAccount() {
  TFrmAdd add(service_, QString(), this);
  add.exec();
  if (!add.addedName.isEmpty()) {  // ready to log in with the new account
    nameEdit_->setText(add.addedName);
    passwordEdit_->setText(add.addedPassword);
    loginButton_->setFocus();
  }
}

// --- account window ---

TFrmAdd::TFrmAdd(net::LoginService& service, const QString& shownUser, QWidget* parent)
    : QDialog(parent), service_(service) {
  setWindowTitle(QStringLiteral("帐号管理"));
  setFixedSize(393, 353);
  pages_ = new QTabWidget(this);
  // Wraps a field with a red asterisk and an optional note in a margin-free row widget.
  auto star = [this](QWidget* field, const QString& note = QString()) {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field);
    auto* mark = new QLabel(QStringLiteral("*") + note, w);
    mark->setStyleSheet(QStringLiteral("color: red;"));
    h->addWidget(mark);
    return w;
  };
  // Tab pages are created without a parent; addTab below reparents them.
  auto* add = new QWidget;
  auto* form = new QFormLayout;
  nameEdit = new QLineEdit;
  passwordEdit = new QLineEdit;
  passwordAgainEdit = new QLineEdit;
  qqEdit = new QLineEdit;
  phoneEdit = new QLineEdit;
  emailEdit = new QLineEdit;
  passwordEdit->setEchoMode(QLineEdit::Password);
  passwordAgainEdit->setEchoMode(QLineEdit::Password);
  for (auto* e : {nameEdit, passwordEdit, passwordAgainEdit, qqEdit, phoneEdit, emailEdit}) e->setFixedWidth(150);
  form->addRow(QStringLiteral("用户名"), star(nameEdit, QStringLiteral("(只支持数字和字母\n组合，不支持中文)")));
  form->addRow(QStringLiteral("密码"), star(passwordEdit));
  form->addRow(QStringLiteral("确认密码"), star(passwordAgainEdit));
  form->addRow(QStringLiteral("QQ"), star(qqEdit));
  form->addRow(QStringLiteral("电话"), star(phoneEdit));
  form->addRow(QStringLiteral("邮箱"), star(emailEdit));
  addButton = new QPushButton(QStringLiteral("注册"));
  clearButton = new QPushButton(QStringLiteral("重置"));
  auto* addButtons = new QHBoxLayout;
  addButtons->addStretch();
  addButtons->addWidget(addButton);
  addButtons->addWidget(clearButton);
  auto* addLayout = new QVBoxLayout(add);
  addLayout->addLayout(form);
  addLayout->addStretch();
  addLayout->addLayout(addButtons);

  auto* change = new QWidget;
  auto* form2 = new QFormLayout;
  changeNameEdit = new QLineEdit;
  oldPasswordEdit = new QLineEdit;
  newPasswordEdit = new QLineEdit;
  oldPasswordEdit->setEchoMode(QLineEdit::Password);
  newPasswordEdit->setEchoMode(QLineEdit::Password);
  for (auto* e : {changeNameEdit, oldPasswordEdit, newPasswordEdit}) e->setFixedWidth(150);
  form2->addRow(QStringLiteral("用户名"), star(changeNameEdit));
  form2->addRow(QStringLiteral("原密码"), star(oldPasswordEdit));
  form2->addRow(QStringLiteral("新密码"), star(newPasswordEdit));
  changeButton = new QPushButton(QStringLiteral("修改密码"));
  refillButton = new QPushButton(QStringLiteral("重填"));
  auto* changeButtons = new QHBoxLayout;
  changeButtons->addStretch();
  changeButtons->addWidget(changeButton);
  changeButtons->addWidget(refillButton);
  auto* changeLayout = new QVBoxLayout(change);
  changeLayout->addLayout(form2);
  changeLayout->addStretch();
  changeLayout->addLayout(changeButtons);

  pages_->addTab(add, QStringLiteral("添加"));
  pages_->addTab(change, QStringLiteral("修改密码"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);

  // A given user name prefills the name fields on both tabs.
  if (!shownUser.isEmpty()) {
    nameEdit->setText(shownUser);
    changeNameEdit->setText(shownUser);
  }
  const std::pair<QObject*, const char*> formNames[] = {
      {nameEdit, "edtName"},          {passwordEdit, "edtPass"},         {passwordAgainEdit, "EdtPass2"},
      {qqEdit, "edtqq"},              {phoneEdit, "edtphone"},           {emailEdit, "edtEmail"},
      {changeNameEdit, "edtChangeName"}, {oldPasswordEdit, "edtOldpass"}, {newPasswordEdit, "edtNewPass"},
      {addButton, "btnAdd"},          {clearButton, "btnReset"},         {changeButton, "btnChange"},
      {refillButton, "btnRefill"}};
  for (const auto& [control, name] : formNames) control->setObjectName(QString::fromLatin1(name));
  connect(addButton, &QPushButton::clicked, this, &TFrmAdd::addAccount);
  connect(changeButton, &QPushButton::clicked, this, &TFrmAdd::changePassword);
  // 重置 clears only the name and the two password fields, keeping QQ, phone and email.
  connect(clearButton, &QPushButton::clicked, this, [this] {
    nameEdit->clear();
    passwordEdit->clear();
    passwordAgainEdit->clear();
    nameEdit->setFocus();
  });
  connect(refillButton, &QPushButton::clicked, this, [this] {
    changeNameEdit->clear();
    oldPasswordEdit->clear();
    newPasswordEdit->clear();
    changeNameEdit->setFocus();
  });
}

// Fields go to the service as typed, and the service judges them. On success the name and password
// are kept for the login window; the outcome may also ask to clear both password fields.
void TFrmAdd::addAccount() {
  net::AccountForm form{s(nameEdit->text()), s(passwordEdit->text()), s(passwordAgainEdit->text()),
                        s(qqEdit->text()),   s(phoneEdit->text()), s(emailEdit->text())};
  const net::AccountOutcome outcome = service_.createAccount(form);
  if (outcome.ok) {
    addedName = nameEdit->text();
    addedPassword = passwordEdit->text();
  }
  if (outcome.clearPasswords) {
    passwordEdit->clear();
    passwordAgainEdit->clear();
  }
}

// Any result of the service call is not used here, and the fields stay as typed.
void TFrmAdd::changePassword() {
  service_.changePassword(s(changeNameEdit->text()), s(oldPasswordEdit->text()), s(newPasswordEdit->text()));
}

}  // namespace corvane
