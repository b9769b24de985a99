// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmsync.h"

#include "platform/apperror.h"
#include "platform/messageboxes.h"
#include "sync/caldavsync.h"
#include "sync/qthttpclient.h"
#include "sync/syncpassword.h"
#include "sync/syncservice.h"
#include "sync/syncstore.h"
#include "ui/pictures.h"
#include "ui/windowaccessible.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Runs the dialog that ties a task folder to one CalDAV calendar, from a typed address to a saved
// account. A search fills the combo box with calendar URLs and remembers the home where a new
// calendar can be made. Saving writes the account to the store first and only then settles where
// the password lives: a file, the keyring or the service's memory. The fields are read afresh at
// each step, so an edit made between two steps counts. Network steps share http_, and busy_ keeps
// a second one from starting meanwhile. A refused certificate ends a step with an offer, and
// accepting it repeats the search.
QUrl addressOf(const QLineEdit& line) {
    return QUrl(line.text().trimmed());
}

// The name the combo box shows for a calendar: its name and its path.
QString calendarLabel(const FoundCalendar& c) {
    // Two calendars of the same name stay distinguishable by path. A calendar without a name shows
    // the bare path, with no empty name or brackets around it.
    const QString path = c.url.path();
    return c.name.isEmpty() ? path : c.name % QStringLiteral(" (") % path % QLatin1Char(')');
}

}  // namespace

// The store, the service and the message boxes are held by reference, so they must outlive the
// window. The certificate label and button are created as children of fraCertificate, so that
// member has to stay declared before them in the class.
frmSync::frmSync(const TaskStore& store, QString folder, SyncService& service, MessageBoxes& boxes,
                 QWidget* parent)
    : QDialog(parent),
      store_(store),
      folder_(std::move(folder)),
      service_(service),
      boxes_(boxes),
      txtServer(new QLineEdit(this)),
      txtUser(new QLineEdit(this)),
      txtPassword(new QLineEdit(this)),
      txtPasswordFile(new QLineEdit(this)),
      cmdFind(new QPushButton(QStringLiteral("&Найти календари"), this)),
      cboCalendar(new QComboBox(this)),
      cmdCreate(new QPushButton(QStringLiteral("Соз&дать календарь «Velmora»"), this)),
      fraCertificate(new QGroupBox(QStringLiteral("Сертификат сервера"), this)),
      lblCertificate(new QLabel(fraCertificate)),
      cmdAcceptCertificate(
          new QPushButton(QStringLiteral("Прин&ять этот сертификат"), fraCertificate)),
      cmdSave(new QPushButton(QStringLiteral("&Сохранить"), this)),
      cmdSyncNow(new QPushButton(QStringLiteral("Синхронизировать с&ейчас"), this)),
      cmdForget(new QPushButton(QStringLiteral("&Отключить синхронизацию"), this)),
      cmdClose(new QPushButton(QStringLiteral("&Закрыть"), this)),
      lblState(new QLabel(this)) {
    readAsWindow(*this);
    setWindowTitle(QStringLiteral("Синхронизация"));
    setWindowIcon(programIcon());

    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtServer->setPlaceholderText(QStringLiteral("https://cloud.example.org/"));
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(static_cast<int>(MaxPasswordBytes));
    txtPasswordFile->setObjectName(QStringLiteral("txtPasswordFile"));
    txtPasswordFile->setPlaceholderText(
        QStringLiteral("необязательно: файл с правами 0600 вместо связки ключей"));
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cboCalendar->setObjectName(QStringLiteral("cboCalendar"));
    cboCalendar->setMinimumContentsLength(30);
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    // Stays off until a search yields a home to create the calendar in; setBusy keeps the same
    // rule afterwards.
    cmdCreate->setEnabled(false);
    fraCertificate->setObjectName(QStringLiteral("fraCertificate"));
    lblCertificate->setObjectName(QStringLiteral("lblCertificate"));
    // The text includes names taken from the server's certificate. Plain text shows any tags in
    // them literally, where QLabel's automatic detection could render them as markup.
    lblCertificate->setTextFormat(Qt::PlainText);
    lblCertificate->setWordWrap(true);
    lblCertificate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdAcceptCertificate->setObjectName(QStringLiteral("cmdAcceptCertificate"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSyncNow->setObjectName(QStringLiteral("cmdSyncNow"));
    cmdForget->setObjectName(QStringLiteral("cmdForget"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setTextFormat(Qt::PlainText);
    lblState->setWordWrap(true);
    lblState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines is held from the start, so short messages of differing length do not
    // shift the buttons below.
    lblState->setMinimumHeight(3 * lblState->fontMetrics().height());
    lblState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Enter in a field finds the calendars rather than closing the window.
    for (QPushButton* b :
         {cmdFind, cmdCreate, cmdAcceptCertificate, cmdSave, cmdSyncNow, cmdForget, cmdClose})
        b->setAutoDefault(false);
    cmdFind->setDefault(true);

    auto* form = new QFormLayout;
    // The label text carries the & mnemonic, which moves the focus to the buddy field. The
    // accessible name is passed separately, without that mark or the colon.
    const auto row = [&](const QString& text, QWidget* field, const QString& name) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        field->setAccessibleName(name);
        form->addRow(label, field);
    };
    row(QStringLiteral("&Адрес сервера:"), txtServer, QStringLiteral("Адрес сервера"));
    row(QStringLiteral("&Пользователь:"), txtUser, QStringLiteral("Пользователь"));
    row(QStringLiteral("Па&роль:"), txtPassword, QStringLiteral("Пароль"));
    row(QStringLiteral("&Файл с паролем:"), txtPasswordFile, QStringLiteral("Файл с паролем"));
    form->addRow(QString(), cmdFind);
    auto* calendarRow = new QHBoxLayout;
    calendarRow->addWidget(cboCalendar, 1);
    calendarRow->addWidget(cmdCreate);
    // Inside this constructor the local name hides the free function calendarLabel, so that
    // function cannot be called below this point.
    auto* calendarLabel = new QLabel(QStringLiteral("&Календарь:"), this);
    calendarLabel->setBuddy(cboCalendar);
    cboCalendar->setAccessibleName(QStringLiteral("Календарь"));
    form->addRow(calendarLabel, calendarRow);

    auto* certificateLayout = new QVBoxLayout(fraCertificate);
    certificateLayout->addWidget(lblCertificate);
    certificateLayout->addWidget(cmdAcceptCertificate, 0, Qt::AlignLeft);
    // Only offerCertificate shows this box again, when a step has left a refused certificate.
    fraCertificate->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdSyncNow);
    buttons->addWidget(cmdForget);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fraCertificate);
    layout->addWidget(lblState);
    layout->addLayout(buttons);

    connect(cmdFind, &QPushButton::clicked, this, &frmSync::cmdFind_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmSync::cmdCreate_Click);
    connect(cmdAcceptCertificate, &QPushButton::clicked, this,
            &frmSync::cmdAcceptCertificate_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmSync::cmdSave_Click);
    connect(cmdSyncNow, &QPushButton::clicked, this, &frmSync::cmdSyncNow_Click);
    connect(cmdForget, &QPushButton::clicked, this, &frmSync::cmdForget_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    // The signal is the service's own, so syncs that were not started from this window report here
    // too.
    connect(&service_, &SyncService::ended, this, &frmSync::syncEnded);

    // Comes last because it writes into the widgets and the state line set up above.
    showAccount();
}

frmSync::~frmSync() {
    txtPassword->clear();
}

QString frmSync::state() const {
    return lblState->text();
}

void frmSync::showState(const QString& text) {
    lblState->setText(text);
}

// cmdSyncNow is left out on purpose of the rule here: its state follows waitingFor_, not busy_.
// Going idle does not by itself enable cmdCreate; with an empty home_ it stays off.
void frmSync::setBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* b : {cmdFind, cmdAcceptCertificate, cmdSave, cmdForget}) b->setEnabled(!busy);
    cmdCreate->setEnabled(!busy && !home_.isEmpty());
}

// Fills the fields from the stored account and composes the state text. A store that cannot be
// read leaves the fields alone and shows the error. The password field is not filled, so a user
// without a password file types it again before searching or saving.
void frmSync::showAccount() {
    std::optional<SyncAccount> account;
    try {
        account = SyncStore(store_).account();
    } catch (const AppError& e) {
        showState(e.description());
        return;
    }
    cboCalendar->clear();
    if (!account) {
        showState(
            QStringLiteral("Синхронизация не настроена: введите адрес сервера, "
                           "пользователя и пароль и найдите календари."));
        return;
    }
    txtServer->setText(account->server);
    txtUser->setText(account->user);
    txtPasswordFile->setText(account->passwordFile);
    // The fingerprint and its host are set as a pair; makeClient and cmdSave_Click use the
    // fingerprint only while the address field still names that host.
    accepted_ = account->certificate;
    acceptedHost_ = QUrl(account->server).host();
    // The item shows the path, but its data holds the full URL. Saving reads that data, and a
    // later search compares against it to keep the selection.
    cboCalendar->addItem(QUrl(account->calendar).path(), account->calendar);
    QString text = QStringLiteral("Календарь: ") % account->calendar;
    // This run's last sync says most; else what the file kept of an earlier one.
    const std::optional<SyncResult> last = service_.lastResult();
    // A result from this run wins even over a stored error: if last is ok, lastError is not shown.
    // With no result and an empty lastError, no line about a sync is added.
    if (last && last->ok)
        text += QStringLiteral("\nПоследняя синхронизация: ") % syncReport(*last).trimmed();
    else if (last || !account->lastError.isEmpty())
        text += QStringLiteral("\nПоследняя синхронизация не удалась: ") %
                (last ? last->error : account->lastError);
    // The hint needs four things at once: a failed sync in this run, no password file, no password
    // in memory, and an error that speaks of the keyring. The last is recognised by the stem
    // «связк», which fits «связка», «связки» and «связке»; rewording that error without the stem
    // would silence the hint.
    if (last && !last->ok && account->passwordFile.isEmpty() && !service_.hasPasswordForThisRun() &&
        last->error.contains(QStringLiteral("связк")))
        text += QStringLiteral("\nВведите пароль и сохраните настройку.");
    showState(text);
}

// A named file takes precedence over a typed password, even if reading it fails. Success is
// signalled by why being empty, and the typed branch does not reset it, so callers must pass in an
// empty string. The file path is trimmed; the typed password is not, as spaces may belong to it.
QString frmSync::passwordNow(QString& why) const {
    QString password;
    if (!txtPasswordFile->text().trimmed().isEmpty()) {
        why = readPasswordFile(txtPasswordFile->text().trimmed(), password);
        return password;
    }
    password = txtPassword->text();
    if (password.isEmpty()) why = QStringLiteral("пароль не введён");
    return password;
}

std::unique_ptr<QtHttpClient> frmSync::makeClient() {
    const QUrl address = addressOf(*txtServer);
    // An empty reason means the address is usable. The address and the user are checked before the
    // password, so a bad address is reported without reading the password file.
    if (const QString why = addressRefusal(address); !why.isEmpty()) {
        showState(why);
        return nullptr;
    }
    if (txtUser->text().trimmed().isEmpty()) {
        showState(QStringLiteral("введите имя пользователя"));
        return nullptr;
    }
    QString why;
    QString password = passwordNow(why);
    if (!why.isEmpty()) {
        showState(why);
        return nullptr;
    }
    auto http = std::make_unique<QtHttpClient>(txtUser->text().trimmed(), password);
    password.fill(QLatin1Char('\0'));
    if (address.host() == acceptedHost_) http->setAcceptedCertificate(accepted_);
    return http;
}

// Sets offered_ and the visible box together, so the accept button works on what is displayed.
// Passing nothing withdraws an earlier offer.
void frmSync::offerCertificate(const std::optional<ServerCertificate>& c) {
    offered_ = c;
    fraCertificate->setVisible(c.has_value());
    if (!c) return;
    // All five values go into one arg call, which substitutes them in a single pass. Chained calls
    // would treat a "%3" inside a certificate's subject as a place marker.
    lblCertificate->setText(
        QStringLiteral("Система не доверяет сертификату сервера %1: %2.\n"
                       "Кому выдан: %3\nКем выдан: %4\nОтпечаток SHA-256: %5\n"
                       "Примите его, только если этот отпечаток совпадает с отпечатком "
                       "сертификата вашего сервера.")
            .arg(addressOf(*txtServer).host(), c->reason, c->subject, c->issuer, c->fingerprint));
}

void frmSync::cmdFind_Click() {
    // The guard is needed besides the disabled button, because the method is public and is also
    // called directly. Going on would replace http_ while a request still uses it.
    if (busy_) return;
    offerCertificate(std::nullopt);
    http_ = makeClient();
    if (!http_) return;
    setBusy(true);
    // Cleared before the request, so that after a failed search setBusy(false) finds no home and
    // leaves cmdCreate off.
    home_.clear();
    cmdCreate->setEnabled(false);
    showState(QStringLiteral("Поиск календарей…"));
    // The search works through a reference to the client and answers later, so the client is kept
    // in http_ rather than in a local variable.
    discoverCalendars(*http_, addressOf(*txtServer), [this](const Discovery& d) {
        setBusy(false);
        if (!d.error.isEmpty()) {
            showState(QStringLiteral("Календарь не найден: ") % d.error);
            // The refused certificate is asked of the client that made the request. If there was
            // none, this passes nothing and the box stays hidden.
            offerCertificate(http_ ? http_->refusedCertificate() : std::nullopt);
            return;
        }
        home_ = d.home;
        // setBusy(false) ran above while home_ was still empty, so the button has to be set again
        // now.
        cmdCreate->setEnabled(!home_.isEmpty());
        // Must be read before clear(), which drops the selection and its data.
        const QString before = cboCalendar->currentData().toString();
        cboCalendar->clear();
        int chosen = -1;
        for (const FoundCalendar& c : d.calendars) {
            // User info is stripped from the URL, so a name or password in it reaches neither the
            // combo box data nor the saved account.
            const QString url = c.url.toString(QUrl::RemoveUserInfo);
            cboCalendar->addItem(calendarLabel(c), url);
            // The earlier selection beats the name. With Work, velmora and the earlier choice in
            // third place, chosen goes from -1 to 1 and then to 2; had the earlier choice come
            // first, chosen would stay 0, since the name counts only while nothing is chosen.
            if (url == before ||
                (chosen < 0 && c.name.compare(QLatin1String("Velmora"), Qt::CaseInsensitive) == 0))
                chosen = cboCalendar->count() - 1;
        }
        // If neither rule matched, the combo box keeps its first item, which it selected by itself
        // when the empty list was filled.
        if (chosen >= 0) cboCalendar->setCurrentIndex(chosen);
        if (d.calendars.empty())
            showState(QStringLiteral("Календарей нет: создайте календарь «Velmora»."));
        else
            showState(QStringLiteral("Найдено календарей: %1. Выберите один и сохраните.")
                          .arg(d.calendars.size()));
    });
}

void frmSync::cmdCreate_Click() {
    if (busy_ || home_.isEmpty()) return;
    http_ = makeClient();
    if (!http_) return;
    setBusy(true);
    showState(QStringLiteral("Создание календаря «Velmora»…"));
    // On success the new calendar is appended and selected, and the found ones stay in the list.
    // Nothing is stored yet; that takes cmdSave_Click.
    makeCalendar(*http_, home_, [this](const QUrl& made, const QString& error) {
        setBusy(false);
        if (!error.isEmpty()) {
            showState(QStringLiteral("Календарь «Velmora» не создан: ") % error);
            offerCertificate(http_ ? http_->refusedCertificate() : std::nullopt);
            return;
        }
        FoundCalendar c{made, QStringLiteral("Velmora")};
        cboCalendar->addItem(calendarLabel(c), made.toString(QUrl::RemoveUserInfo));
        cboCalendar->setCurrentIndex(cboCalendar->count() - 1);
        showState(QStringLiteral("Календарь «Velmora» создан. Сохраните настройку."));
    });
}

void frmSync::cmdAcceptCertificate_Click() {
    if (busy_ || !offered_) return;
    // Copied before offerCertificate(std::nullopt) below, which empties offered_.
    accepted_ = offered_->fingerprint;
    acceptedHost_ = addressOf(*txtServer).host();
    offerCertificate(std::nullopt);
    // The search builds a new client, and that client picks up the fingerprint just accepted.
    cmdFind_Click();
}

void frmSync::cmdSave_Click() {
    if (busy_) return;
    if (service_.running()) {
        showState(QStringLiteral("Идёт синхронизация; сохраните после её конца."));
        return;
    }
    const QUrl address = addressOf(*txtServer);
    if (const QString why = addressRefusal(address); !why.isEmpty()) return showState(why);
    // The item's data is the URL; the visible text is only a label. An empty combo box gives an
    // empty string here and is turned away below.
    const QString calendar = cboCalendar->currentData().toString();
    if (calendar.isEmpty())
        return showState(QStringLiteral("Сначала найдите календари и выберите один."));
    if (txtUser->text().trimmed().isEmpty())
        return showState(QStringLiteral("введите имя пользователя"));
    QString why;
    QString password = passwordNow(why);
    if (!why.isEmpty()) return showState(why);

    SyncAccount account;
    std::optional<SyncAccount> before;
    try {
        // The old account is read before it is overwritten: its noAlarms setting, its calendar and
        // its keyring key are needed further down.
        before = SyncStore(store_).account();
        account.server = address.toString();
        account.calendar = calendar;
        account.user = txtUser->text().trimmed();
        if (!txtPasswordFile->text().trimmed().isEmpty())
            account.passwordFile = QFileInfo(txtPasswordFile->text().trimmed()).absoluteFilePath();
        // If the host differs from the one the fingerprint was accepted for, the account is saved
        // without a certificate.
        if (address.host() == acceptedHost_) account.certificate = accepted_;
        // The window has no field for this setting, so it is carried over; otherwise each save
        // would reset it.
        if (before) account.noAlarms = before->noAlarms;
        // The same calendar keeps what was synced with it; another starts afresh.
        if (before && before->calendar == account.calendar)
            SyncStore(store_).updateAccount(account);
        else
            SyncStore(store_).setAccount(account);
    } catch (const AppError& e) {
        password.fill(QLatin1Char('\0'));
        return showState(e.description());
    }
    // The old account's keyring entry goes when its key no longer serves.
    const QString key = keyringKey(folder_, account.user, account.calendar);
    if (before && before->passwordFile.isEmpty()) {
        // The key is made from the folder, the user and the calendar. Changing the user or the
        // calendar gives a new key, so the old entry is dropped. With the same key the entry goes
        // only on a switch to a password file; otherwise storePassword below uses that key again.
        // A failure to drop it is not reported.
        const QString oldKey = keyringKey(folder_, before->user, before->calendar);
        if (oldKey != key || !account.passwordFile.isEmpty())
            forgetPassword(oldKey, [](const QString&) {});
    }
    const QString saved = QStringLiteral("Сохранено: календарь ") % account.calendar;
    if (!account.passwordFile.isEmpty()) {
        // An empty password replaces one that an earlier save may have left with the service for
        // this run.
        service_.setPasswordForThisRun({});
        password.fill(QLatin1Char('\0'));
        return showState(saved % QStringLiteral("; пароль читается из файла ") %
                         account.passwordFile % QLatin1Char('.'));
    }
    // Set before storePassword, so that a callback running even before that call returns still
    // leaves the window idle.
    setBusy(true);
    showState(saved % QStringLiteral("; пароль сохраняется в связке ключей…"));
    // The window may be destroyed before the keyring answers; QPointer then turns null. The
    // service is captured on its own because it must get the password even without the window, and
    // so it has to outlive the callback.
    QPointer<frmSync> self(this);
    SyncService* service = &service_;
    // The lambda is mutable because it overwrites its own captured copy of the password once the
    // service has been told.
    storePassword(key, password, [self, service, password, saved](const QString& error) mutable {
        if (error.isEmpty()) {
            service->setPasswordForThisRun({});
        } else {
            // No keyring: this run syncs with the password held in memory.
            service->setPasswordForThisRun(password);
        }
        password.fill(QLatin1Char('\0'));
        // Checked only after the service call: from here on just the window's display is
        // concerned.
        if (!self) return;
        self->setBusy(false);
        if (error.isEmpty())
            self->showState(saved % QStringLiteral("; пароль в связке ключей."));
        else
            self->showState(saved % QStringLiteral(".\nСвязка ключей не ответила (") % error %
                            QStringLiteral("): пароль хранится только в памяти до выхода из "
                                           "Velmora и будет нужен снова после следующего "
                                           "запуска. Чтобы не вводить его, укажите файл с "
                                           "паролем с правами 0600."));
    });
    // QString detaches before it is filled, so the callback's captured copy still holds the
    // password.
    password.fill(QLatin1Char('\0'));
}

void frmSync::cmdSyncNow_Click() {
    // One request at a time from this window; the button stays off until syncEnded resets
    // waitingFor_ to 0.
    if (waitingFor_ != 0) return;
    const std::optional<int> ticket = service_.request();
    if (!ticket)
        return showState(
            QStringLiteral("синхронизация не настроена: найдите календарь и "
                           "сохраните настройку"));
    waitingFor_ = *ticket;
    cmdSyncNow->setEnabled(false);
    showState(QStringLiteral("Синхронизация…"));
}

void frmSync::syncEnded(int ticket) {
    const std::optional<SyncResult> r = service_.result(ticket);
    if (!r) return;
    // A later ticket also ends the wait. When waiting for 5, the end of 4 shows its result but
    // leaves the button off, while the end of 5 or 6 frees it.
    if (ticket >= waitingFor_) {
        waitingFor_ = 0;
        cmdSyncNow->setEnabled(true);
    }
    if (r->ok)
        showState(syncReport(*r).trimmed());
    else
        showState(QStringLiteral("Синхронизация не удалась: ") % r->error);
    offerCertificate(std::nullopt);
}

void frmSync::cmdForget_Click() {
    if (busy_) return;
    if (service_.running())
        return showState(QStringLiteral("Идёт синхронизация; отключите после её конца."));
    std::optional<SyncAccount> account;
    try {
        // Read before forget(), since the user, the calendar and the password file decide below
        // which keyring entry to remove.
        account = SyncStore(store_).account();
    } catch (const AppError& e) {
        return showState(e.description());
    }
    if (!account) return showState(QStringLiteral("Синхронизация не была настроена."));
    if (boxes_.show(QStringLiteral("Забыть сервер, календарь и пароль синхронизации? Задачи "
                                   "останутся и здесь, и на сервере."),
                    QStringLiteral("Синхронизация"), MsgIcon::Question,
                    MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        SyncStore(store_).forget();
    } catch (const AppError& e) {
        return showState(e.description());
    }
    // Reached only once the store has forgotten the account, so a failed write leaves the password
    // and the fields as they were.
    service_.setPasswordForThisRun({});
    txtPassword->clear();
    cboCalendar->clear();
    home_.clear();
    cmdCreate->setEnabled(false);
    // A later search or save, even for the same host, starts without an accepted fingerprint.
    accepted_.clear();
    showState(QStringLiteral("Синхронизация выключена."));
    // With a password file there is no keyring entry to remove here, and the file itself is left
    // in place.
    if (!account->passwordFile.isEmpty()) return;
    QPointer<frmSync> self(this);
    // The answer may come after the window is gone, hence the check of self. Success adds nothing,
    // as the state line already says that sync is off.
    forgetPassword(
        keyringKey(folder_, account->user, account->calendar), [self](const QString& error) {
            if (self && !error.isEmpty())
                self->showState(QStringLiteral("Синхронизация выключена; пароль не удалён из "
                                               "связки ключей: ") %
                                error);
        });
}

}  // namespace velmora
