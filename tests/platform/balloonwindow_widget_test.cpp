// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's balloon through the notification-area layer: one window for
// every balloon, so that a program showing a balloon a minute for months
// does not grow; an empty text hides it; a click comes back as the balloon
// click.
#include "platform/notify/balloonwindow.h"
#include "platform/notify/notifyicondata.h"
#include "platform/notify/qtnotificationarea.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <vector>

namespace velmora {
namespace {

void putText(NotifyIconRecord& r, int offset, int length, const QString& text) {
    velmora::putText(r, offset, length, text, length - 1);
}

class BalloonThroughLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        // No session bus: the tray's own balloon, not a desktop notification.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        hwnd = area.registerWindow([this](std::int16_t, std::int16_t, float x, float y) {
            if (y == 0) messages.push_back(static_cast<int>(x / 15.0f + 0.5f));
        });
        putInt32(record, nid::cbSize, nid::SizeV6);
        putInt32(record, nid::hWnd, hwnd);
        putInt32(record, nid::uID, hwnd);
        putInt32(record, nid::uFlags, nid::NIF_MESSAGE | nid::NIF_TIP);
        putInt32(record, nid::uCallbackMessage, 516);
        putText(record, nid::szTip, 128, QStringLiteral("Velmora"));
        area.Shell_NotifyIconW(nid::NIM_ADD, record);
    }

    void balloon(const QString& text) {
        putInt32(record, nid::uFlags, nid::NIF_INFO);
        putInt32(record, nid::dwInfoFlags, 1);
        putText(record, nid::szInfoTitle, nid::szInfoTitleLength, QStringLiteral("Velmora"));
        putText(record, nid::szInfo, 256, text);
        area.Shell_NotifyIconW(nid::NIM_MODIFY, record);
    }

    static std::vector<QWidget*> balloonWindows() {
        std::vector<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("velmoraBalloon")) found.push_back(w);
        return found;
    }

    static QStringList labelTexts(QWidget* w) {
        QStringList texts;
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w) && !l->text().isEmpty()) texts << l->text();
        return texts;
    }

    QtNotificationArea area;
    NotifyIconRecord record{};
    std::int32_t hwnd = 0;
    std::vector<int> messages;
};

TEST_F(BalloonThroughLayer, EveryBalloonReusesOneWindowWithOnePalette) {
    balloon(QStringLiteral("Задача 0"));
    const std::vector<QWidget*> first = balloonWindows();
    ASSERT_EQ(first.size(), 1u);
    const qint64 palette = first[0]->palette().cacheKey();
    const qsizetype before = QApplication::topLevelWidgets().size();
    for (int i = 1; i <= 200; ++i) {
        balloon(QStringLiteral("Задача %1\r\nСтарт: prog %1").arg(i));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(balloonWindows(), first);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(first[0]->palette().cacheKey(), palette);
    EXPECT_TRUE(first[0]->isVisible());
    EXPECT_EQ(labelTexts(first[0]), (QStringList{QStringLiteral("Velmora"),
                                                 QStringLiteral("Задача 200\nСтарт: prog 200")}));
}

TEST_F(BalloonThroughLayer, AnEmptyTextHidesTheBalloonAndTheIconsRemovalToo) {
    balloon(QStringLiteral("Обед"));
    QWidget* w = balloonWindows().at(0);
    ASSERT_TRUE(w->isVisible());
    balloon(QString());
    EXPECT_FALSE(w->isVisible());
    balloon(QStringLiteral("Ужин"));
    EXPECT_TRUE(w->isVisible());
    area.Shell_NotifyIconW(nid::NIM_DELETE, record);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(BalloonThroughLayer, AClickOnTheBalloonComesBackAsTheBalloonClick) {
    balloon(QStringLiteral("Обед"));
    QWidget* w = balloonWindows().at(0);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messages, std::vector<int>{wm::NIN_BALLOONUSERCLICK});
}

// What a screen reader reads of a balloon: a notification named after the
// title, with the text as its description; a new balloon replaces both. (That
// it tells a screen reader it shows is seen on the accessibility bus, in the
// desktop tests: the offscreen platform has none.)
TEST_F(BalloonThroughLayer, ABalloonReadsAsANotification) {
    balloon(QStringLiteral("Обед"));
    QWidget* w = balloonWindows().at(0);
    balloon(QStringLiteral("Ужин\r\nСтарт: prog"));

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Notification);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Velmora"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Ужин\nСтарт: prog"));
}

}  // namespace
}  // namespace velmora
