// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace velmora::testing {

// Runs work in a forked child and returns the text it hands back through a
// pipe. With dropToNobody the child first becomes uid/gid 65534, so that file
// permissions hold even when the tests run as root. A child that cannot
// drop its rights returns "cannot drop to nobody".
QString runInChild(const std::function<QString()>& work, bool dropToNobody);

// A second process that holds an exclusive lock on a database file from
// construction until release() (or destruction). When releaseAfterMs is
// given, the child commits and ends by itself that long after taking the lock.
class LockHolder {
  public:
    explicit LockHolder(const QString& path, int releaseAfterMs = -1);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }
    // Ends the child's transaction without changes and waits for the child.
    void release();

  private:
    int pid_ = -1;
    int toChild_ = -1;
    bool locked_ = false;
};

}  // namespace velmora::testing
