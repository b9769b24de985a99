// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/httpclient.h"

#include <QDialog>
#include <QUrl>

#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class MessageBoxes;
class QtHttpClient;
class SyncService;
class TaskStore;

// «Синхронизация»: the task folder's one calendar account, set up without
// the command line. The server's address, the user, the password (or a
// password file of mode 0600), «Найти календари» (the address itself when
// it is a calendar, else /.well-known/caldav, current-user-principal and
// calendar-home-set), the calendar found or «Создать календарь «Velmora»»
// (MKCALENDAR), «Сохранить», «Синхронизировать сейчас» (the running
// program's sync service), «Отключить синхронизацию» (as --sync-off), and
// the state: what the last step or sync gave, in the words of --sync.
//
// Every network and keyring step is asynchronous: the window and the minute
// check go on meanwhile, and the buttons that would start another step wait
// for it. Plain http to another machine is refused before any request. The
// password goes to the keyring; where none answers, the window says so and
// the service keeps it in memory for this run only (asked again after the
// next start), unless a password file is named. A certificate the system
// does not trust is shown (subject, issuer, SHA-256 fingerprint) with
// «Принять этот сертификат»: that fingerprint alone is then taken for the
// server, and kept with the account.
class frmSync : public QDialog {
    Q_OBJECT
  public:
    frmSync(const TaskStore& store, QString folder, SyncService& service, MessageBoxes& boxes,
            QWidget* parent = nullptr);
    ~frmSync() override;

    void cmdFind_Click();
    void cmdCreate_Click();
    void cmdAcceptCertificate_Click();
    void cmdSave_Click();
    void cmdSyncNow_Click();
    void cmdForget_Click();

    // Whether a network or keyring step is under way.
    bool busy() const { return busy_; }
    // The state line's text.
    QString state() const;

  private:
    // A client for the fields as they are now; nothing, with the reason in
    // the state line, when the address or the password cannot be used.
    std::unique_ptr<QtHttpClient> makeClient();
    QString passwordNow(QString& why) const;
    void setBusy(bool busy);
    void showState(const QString& text);
    void showAccount();
    void offerCertificate(const std::optional<ServerCertificate>& certificate);
    void syncEnded(int ticket);

    const TaskStore& store_;
    QString folder_;
    SyncService& service_;
    MessageBoxes& boxes_;
    std::unique_ptr<QtHttpClient> http_;
    QUrl home_;
    QString accepted_;      // the fingerprint taken for acceptedHost_
    QString acceptedHost_;  // the server it was taken for
    std::optional<ServerCertificate> offered_;
    bool busy_ = false;
    int waitingFor_ = 0;  // the sync whose end the window waits for; 0: none

    QLineEdit* txtServer;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QLineEdit* txtPasswordFile;
    QPushButton* cmdFind;
    QComboBox* cboCalendar;
    QPushButton* cmdCreate;
    QGroupBox* fraCertificate;
    QLabel* lblCertificate;
    QPushButton* cmdAcceptCertificate;
    QPushButton* cmdSave;
    QPushButton* cmdSyncNow;
    QPushButton* cmdForget;
    QPushButton* cmdClose;
    QLabel* lblState;
};

}  // namespace velmora
