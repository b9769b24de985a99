// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/commandwords.h"

#include "platform/apperror.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// The words of a line; the error's number and description when it is refused.
QString wordsOrError(const QString& line) {
    try {
        QStringList words;
        for (const QByteArray& w : splitCommandLine(line)) words << QFile::decodeName(w);
        return QStringLiteral("[") + words.join(QStringLiteral("][")) + QStringLiteral("]");
    } catch (const AppError& e) {
        return QString::number(e.number()) + QStringLiteral(" ") + e.description();
    }
}

TEST(SplitCommandLine, WordsAsTheShellMakesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.txt", "a.txt", "c.log"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString d = dir.path();
    qputenv("HOME", "/home/tester");
    qputenv("VELMORA_SPLIT", "one:two  three");
    qunsetenv("VELMORA_UNSET");
    // An IFS in the environment does not change where values split.
    qputenv("IFS", ":");
    struct Case {
        QString line;
        QString words;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("[]")},
        {QStringLiteral("   \t "), QStringLiteral("[]")},
        {QStringLiteral("  gedit   a\tb  \r\n"), QStringLiteral("[gedit][a][b]")},
        // Lines of the earlier rules keep their meaning.
        {QStringLiteral("\"/opt/my app/run\" --x"), QStringLiteral("[/opt/my app/run][--x]")},
        {QStringLiteral("prog a\"b c\"d \"\" x"), QStringLiteral("[prog][ab cd][][x]")},
        {QStringLiteral("prog \\\"q\\\" \"say \\\"hi\\\" now\""),
         QStringLiteral("[prog][\"q\"][say \"hi\" now]")},
        // Single quotes and backslashes as in the shell.
        {QStringLiteral("notify-send 'Привет мир' 'it'\\''s'"),
         QStringLiteral("[notify-send][Привет мир][it's]")},
        // A quote of the other kind inside quotes is a plain character.
        {QStringLiteral("prog \"it's\" 'say \"hi\"' \"a'b'c\""),
         QStringLiteral("[prog][it's][say \"hi\"][a'b'c]")},
        {QStringLiteral("prog a\\ b C:\\\\dir \\$HOME"),
         QStringLiteral("[prog][a b][C:\\dir][$HOME]")},
        {QStringLiteral("prog 'a|b' \"c;d\" e\\&f '$(id)' \\`id\\` \"<>\""),
         QStringLiteral("[prog][a|b][c;d][e&f][$(id)][`id`][<>]")},
        // Home folders at the start of a word only.
        {QStringLiteral("~/bin/backup ~root x~ '~'"),
         QStringLiteral("[/home/tester/bin/backup][/root][x~][~]")},
        // Variables: unquoted values split at blanks, quoted ones stay whole,
        // unset ones are nothing.
        {QStringLiteral("prog $VELMORA_SPLIT \"$VELMORA_SPLIT\" ${VELMORA_SPLIT}!"),
         QStringLiteral("[prog][one:two][three][one:two  three][one:two][three!]")},
        {QStringLiteral("prog $VELMORA_UNSET x \"$VELMORA_UNSET\" ${VELMORA_UNSET:-else}"),
         QStringLiteral("[prog][x][][else]")},
        {QStringLiteral("prog $HOME/x ${#HOME} ${HOME#/home/} Café\u00a0"),
         QStringLiteral("[prog][/home/tester/x][12][tester][Café\u00a0]")},
        // File name patterns as in a terminal; one that matches nothing stays.
        {QStringLiteral("ls %1/*.txt %1/none* '%1/*.log'").arg(d),
         QStringLiteral("[ls][%1/a.txt][%1/b.txt][%1/none*][%1/*.log]").arg(d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(wordsOrError(c.line), c.words);
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("IFS"));
    qunsetenv("VELMORA_SPLIT");
}

TEST(SplitCommandLine, RefusesWhatOnlyAShellUnderstands) {
    qunsetenv("VELMORA_UNSET");
    struct Case {
        QString line;
        QString error;  // number and a part of the description
    };
    const QString shell = QStringLiteral(
        " понимает только оболочка. Программа запускается без "
        "оболочки; для синтаксиса оболочки напишите sh -c '");
    const Case cases[] = {
        {QStringLiteral("a | b"), QStringLiteral("93 Знак «|» в командной строке «a | b»") + shell +
                                      QStringLiteral("a | b'")},
        {QStringLiteral("echo 'x' > out"),
         QStringLiteral("«>» в командной строке «echo 'x' > out»") + shell +
             QStringLiteral("echo '\\''x'\\'' > out'")},
        {QStringLiteral("a; b"), QStringLiteral("«;»")},
        {QStringLiteral("a && b"), QStringLiteral("«&»")},
        {QStringLiteral("a < in"), QStringLiteral("«<»")},
        {QStringLiteral("(a)"), QStringLiteral("«(»")},
        {QStringLiteral("a {b,c}"), QStringLiteral("«{»")},
        {QStringLiteral("a\nb"), QStringLiteral("93 Перевод строки в командной строке «a\nb»")},
        // The first one outside quotes is named.
        {QStringLiteral("prog 'a>b' \"c;d\" e\\|f g&h|i"), QStringLiteral("«&»")},
        {QStringLiteral("echo $(id)"), QStringLiteral("93 Подстановку команды «$(»")},
        {QStringLiteral("echo \"`id`\""), QStringLiteral("93 Подстановку команды «`»")},
        // Arithmetic: glibc's wordexp crashes on $(()) and $[].
        {QStringLiteral("prog $(())"), QStringLiteral("93 Арифметическую подстановку «$((»")},
        {QStringLiteral("prog \"$[1+2]\""), QStringLiteral("«$[»")},
        // The shell's own parameters would be this program's.
        {QStringLiteral("prog $1"), QStringLiteral("93 Параметр оболочки «$1»")},
        {QStringLiteral("prog \"$@\""), QStringLiteral("«$@»")},
        {QStringLiteral("prog $$"), QStringLiteral("«$$»")},
        {QStringLiteral("prog ${#}"), QStringLiteral("«${#»")},
        // One would set a variable in this program, the other crashes wordexp.
        {QStringLiteral("prog ${VELMORA_UNSET:=x}"),
         QStringLiteral("93 Подстановку «${VELMORA_UNSET:=…}»")},
        {QStringLiteral("prog ${VELMORA_UNSET?}"), QStringLiteral("«${VELMORA_UNSET?…}»")},
        // A construct wordexp crashes on stays refused behind one it would
        // refuse itself (found by the fuzzer: wordexp read on past the $()).
        {QStringLiteral("$()014526609906${X?}"), QStringLiteral("93 Подстановку команды «$(»")},
        {QStringLiteral("prog \"open 'x'"),
         QStringLiteral("93 В командной строке «prog \"open 'x'» не закрыта кавычка «\"»")},
        {QStringLiteral("prog 'open"), QStringLiteral("не закрыта кавычка «'»")},
        {QStringLiteral("prog ${HOME"), QStringLiteral("не закрыта подстановка «${»")},
        {QStringLiteral("prog a\\"), QStringLiteral("кончается обратной косой чертой")},
        {QStringLiteral("prog ${HOME:1:2}"),
         QStringLiteral("93 Командную строку «prog ${HOME:1:2}» не удаётся разобрать")},
        {QStringLiteral("prog a") + QChar(u'\0') + QStringLiteral("b"),
         QStringLiteral("5 Командная строка содержит нулевой символ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString got = wordsOrError(c.line);
        EXPECT_TRUE(got.contains(c.error)) << got.toStdString();
        if (!c.error.startsWith(u'5')) {
            EXPECT_TRUE(got.startsWith(QStringLiteral("93 ")));
        }
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("VELMORA_UNSET"));
}

// The refusals above stop every command substitution before wordexp; wordexp
// itself must refuse one too rather than run a shell for it, should a line
// ever get past them.
TEST(SplitCommandLine, TheWordStepRunsNoShellForACommandSubstitution) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray touched = QFile::encodeName(dir.filePath(QStringLiteral("touched")));
    for (const QByteArray& line : {"prog $(touch " + touched + ")", "prog `touch " + touched + "`",
                                   "prog \"$(touch " + touched + ")\""}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(expandWords(line), std::nullopt);
        EXPECT_FALSE(QFile::exists(QFile::decodeName(touched)));
    }
    EXPECT_EQ(expandWords("prog 'a b' c"), (QByteArrayList{"prog", "a b", "c"}));
}

}  // namespace
}  // namespace velmora
