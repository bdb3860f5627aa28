// The login window (borderless, with a background drawn by code) and the
// account window (add an account, change a password). Both are views over the
// login service: every request and rule lives in net::LoginService.
#pragma once

#include <QDialog>
#include <QPixmap>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace corvane {
namespace net {
class LoginService;
}

// The login background: a dark night-market scene of candles and an average
// line, drawn for this program. Also the picture of the lookup panel.
QPixmap DrawLoginBackground(int width, int height);

class TFrmLogin : public QDialog {
  Q_OBJECT
 public:
  // Connects through the service (the in-process one starts when nothing answers)
  // and fills the remembered credentials.
  explicit TFrmLogin(net::LoginService& service, QWidget* parent = nullptr);

  QLineEdit* nameEdit() const { return nameEdit_; }
  QLineEdit* passEdit() const { return passwordEdit_; }
  QCheckBox* rememberBox() const { return rememberBox_; }
  QPushButton* loginButton() const { return loginButton_; }
  QPushButton* closeButton() const { return closeButton_; }
  QPushButton* addUserButton() const { return addUserButton_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* serviceLabel() const { return serviceLabel_; }

  void login();       // "登录" / Enter
  void openAccount(); // "注册账号"

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  net::LoginService& service_;
  QPixmap background_;
  QLineEdit *nameEdit_, *passwordEdit_;
  QCheckBox* rememberBox_;
  QPushButton *loginButton_, *closeButton_, *addUserButton_;
  QLabel *messageLabel_, *versionLabel_;
  QLabel* serviceLabel_ = nullptr;
  QPoint dragFrom_;
  bool dragging_ = false;
  bool prepared_ = false;
};

// "帐号管理": created each time it opens.
class TFrmAdd : public QDialog {
  Q_OBJECT
 public:
  // shownUser: the shown form of the logged-in user (empty before a login).
  TFrmAdd(net::LoginService& service, const QString& shownUser, QWidget* parent = nullptr);

  QTabWidget* pages() const { return pages_; }
  QLineEdit *nameEdit, *passwordEdit, *passwordAgainEdit, *qqEdit, *phoneEdit, *emailEdit;
  QLineEdit *changeNameEdit, *oldPasswordEdit, *newPasswordEdit;
  QPushButton *addButton, *clearButton, *changeButton, *refillButton;

  void addAccount();
  void changePassword();
  // The name and password of the account this window added (empty when none).
  QString addedName, addedPassword;

 private:
  net::LoginService& service_;
  QTabWidget* pages_;
};

}  // namespace corvane
