// SPDX-License-Identifier: GPL-3.0-or-later
// System errors said in Russian whatever the machine's language (the tests
// run with LANG=C, where the C library speaks English).
#include "platform/systemerrors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

// Compares error texts with the exact Russian words expected, first for bare errno numbers through
// systemErrorText, then for files that really fail to open through fileErrorText. The first test
// also covers the fallback for a number without its own text.
TEST(SystemErrors, TheCommonNumbersInRussian) {
    const std::pair<int, const char*> rows[] = {
        {ENOENT, "нет такого файла или папки"},
        {EACCES, "нет доступа"},
        {E2BIG, "слишком длинный список аргументов"},
        {ENOEXEC, "файл не является программой"},
        {EISDIR, "это папка, а не файл"},
        {ENOSPC, "на диске нет места"},
        {EROFS, "файловая система только для чтения"},
        {ENOMEM, "недостаточно памяти"},
    };
    for (const auto& [err, text] : rows) {
        SCOPED_TRACE(err);
        // Only the beginning is compared, so a text may go on after these words.
        EXPECT_TRUE(systemErrorText(err).startsWith(QString::fromUtf8(text)))
            << systemErrorText(err).toStdString();
    }
    // One without a text of ours: its number and the C library's words.
    EXPECT_EQ(systemErrorText(ENOLINK), QStringLiteral("ошибка %1: %2")
                                            .arg(ENOLINK)
                                            .arg(QString::fromLocal8Bit(std::strerror(ENOLINK))));
}

TEST(SystemErrors, AFileThatCannotBeOpenedSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening for writing creates a missing file but not its folder, so the writing case needs a
    // missing folder to fail, while for reading a missing file is enough.
    const struct {
        const char* name;
        QString path;
        bool writing;
        const char* says;
    } rows[] = {
        {"a folder read", folder, false, "это папка, а не файл"},
        {"a folder written", folder, true, "это папка, а не файл"},
        {"a missing file", dir.filePath(QStringLiteral("missing.ics")), false,
         "нет такого файла или папки"},
        {"in a missing folder", dir.filePath(QStringLiteral("no/where.ics")), true,
         "нет такого файла или папки"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QFile file(r.path);
        // The open has to fail first: fileErrorText is then given the same QFile, along with the
        // path and the direction tried.
        EXPECT_FALSE(file.open(r.writing ? QIODevice::WriteOnly : QIODevice::ReadOnly));
        EXPECT_EQ(fileErrorText(r.path, file, r.writing), QString::fromUtf8(r.says));
    }
}

}  // namespace
}  // namespace velmora
