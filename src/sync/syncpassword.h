// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace velmora {

// The longest password taken from a file or the terminal.
inline constexpr qsizetype MaxPasswordBytes = 4096;

// Reads the password from the first line of a file that only its owner may
// read or write (mode 0600 or stricter, a regular file of this user). The
// reason, in Russian, when it cannot; the reason never holds the file's
// content.
QString readPasswordFile(const QString& path, QString& password);

// The keyring entry of a task folder's account: the desktop's Secret
// Service or KWallet through QtKeychain, never a plain file. Each call is
// asynchronous and runs done once, from the event loop, with the reason
// when the keyring did not answer or refused (empty: done).
QString keyringKey(const QString& folder, const QString& user, const QString& calendar);
void storePassword(const QString& key, const QString& password,
                   std::function<void(const QString& error)> done);
void readPassword(const QString& key,
                  std::function<void(const QString& password, const QString& error)> done);
void forgetPassword(const QString& key, std::function<void(const QString& error)> done);

}  // namespace velmora
