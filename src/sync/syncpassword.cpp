// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncpassword.h"

#include <qt6keychain/keychain.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringBuilder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Gets the sync password from a private file or keeps it in the system keyring. readPasswordFile
// answers directly, while the three keyring functions start a QtKeychain job and call done once it
// finishes, which needs a running event loop. An empty error text means success throughout. An
// entry is found again only under the same Service and the same key, so storing, reading and
// forgetting must all use what keyringKey gives for the account.
const QString Service = QStringLiteral("velmora-sync");

QString keyringError(const QKeychain::Job& job) {
    return QStringLiteral("связка ключей не ответила (%1)").arg(job.errorString());
}

}  // namespace

QString readPasswordFile(const QString& path, QString& password) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return QStringLiteral("не удалось открыть файл пароля %1").arg(path);
    struct stat st {};
    QString why;
    // Checks the opened descriptor, not the path, so the file examined is the one read even if the
    // path is swapped meanwhile. Any group or other bit refuses it: 0644 & 077 is 044, while 0600
    // gives 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = QStringLiteral("файл пароля %1 - не обычный файл").arg(path);
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("файл пароля %1 принадлежит другому пользователю").arg(path);
    else if ((st.st_mode & 077) != 0)
        why = QStringLiteral(
                  "файл пароля %1 могут читать другие (права %2): нужны права 0600 "
                  "(chmod 600 %1)")
                  .arg(path)
                  .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    QByteArray bytes;
    if (why.isEmpty()) {
        // One byte beyond the limit is enough to tell a password that is too long from one that
        // just fits, without reading a large file to its end.
        char buffer[MaxPasswordBytes + 1];
        ssize_t n = 0;
        while (bytes.size() <= MaxPasswordBytes && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        if (n < 0) why = QStringLiteral("не удалось прочитать файл пароля %1").arg(path);
    }
    ::close(fd);
    if (!why.isEmpty()) return why;
    // Only the first line counts, and a Windows line ending is cut too. The length is checked
    // after that, so a password of exactly MaxPasswordBytes followed by a newline passes.
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0) bytes.truncate(end);
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (bytes.size() > MaxPasswordBytes)
        return QStringLiteral("пароль в файле %1 длиннее %2 байт").arg(path).arg(MaxPasswordBytes);
    if (bytes.isEmpty()) return QStringLiteral("в файле пароля %1 нет пароля").arg(path);
    password = QString::fromUtf8(bytes);
    bytes.fill('\0');
    return {};
}

QString keyringKey(const QString& folder, const QString& user, const QString& calendar) {
    // The folder as a digest: the entry's name says whose account it is
    // without spelling out the user's file tree.
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The folder is hashed as spelled: the same place written with and without a trailing slash
    // gives two different entries.
    return user % QLatin1Char('@') % calendar % QStringLiteral(" (") % QString::fromLatin1(digest) %
           QLatin1Char(')');
}

void storePassword(const QString& key, const QString& password,
                   std::function<void(const QString&)> done) {
    auto* job = new QKeychain::WritePasswordJob(Service);
    // The job deletes itself after finished, so nobody here owns or frees it.
    job->setAutoDelete(true);
    // Without a usable keyring the job fails instead of keeping the password unencrypted.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        done(j->error() == QKeychain::NoError ? QString() : keyringError(*j));
    });
    job->start();
}

void readPassword(const QString& key, std::function<void(const QString&, const QString&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        // Told apart from other errors because the user can mend it by running the setup.
        if (j->error() == QKeychain::EntryNotFound)
            return done({}, QStringLiteral("в связке ключей нет пароля синхронизации "
                                           "(velmora --sync-setup)"));
        if (j->error() != QKeychain::NoError) return done({}, keyringError(*j));
        done(read->textData(), {});
    });
    job->start();
}

void forgetPassword(const QString& key, std::function<void(const QString&)> done) {
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        // A missing entry is already the wanted state, so forgetting twice is no error.
        done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound
                 ? QString()
                 : keyringError(*j));
    });
    job->start();
}

}  // namespace velmora
