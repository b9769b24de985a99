// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace velmora::testing {

// A D-Bus session bus of the test's own (dbus-daemon in a temporary folder),
// never the machine's. address() is empty when dbus-daemon could not start.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QByteArray& address() const { return address_; }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QByteArray address_;
};

}  // namespace velmora::testing
