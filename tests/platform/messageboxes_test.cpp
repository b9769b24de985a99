// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messageboxes.h"

#include "platform/apperror.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Boxes that record their texts and, while a box is "open", run the next
// hook: what the box's own event loop lets in (the timer's checks).
class OpenBoxes final : public MessageBoxes {
  public:
    MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override {
        shown.push_back(text);
        EXPECT_EQ(title, QStringLiteral("Error"));
        EXPECT_EQ(icon, MsgIcon::Critical);
        EXPECT_EQ(buttons, MsgButtons::Ok);
        if (!whileOpen.empty()) {
            const std::function<void()> hook = std::move(whileOpen.front());
            whileOpen.pop_front();
            if (hook) hook();
        }
        return MsgResult::Ok;
    }
    std::vector<QString> shown;
    std::deque<std::function<void()>> whileOpen;  // one per box, in order
};

AppError notFound(const char* what) {
    return {errnum::FileNotFound, QStringLiteral("Файл не найден: ") + QLatin1String(what)};
}

const QString Heading = QStringLiteral("Пока было открыто сообщение об ошибке, случилось ещё:");

TEST(ErrorBox, OneAtATimeThenOneBoxWithWhatFailedMeanwhile) {
    OpenBoxes boxes;
    boxes.whileOpen = {
        [&] {
            // A periodic task whose program is missing, every minute, and one
            // other failure in between.
            for (int minute = 0; minute < 3; ++minute) showErrorBox(boxes, notFound("/bin/x"));
            showErrorBox(boxes, AppError(8, QStringLiteral("Не удалось записать")));
            showErrorBox(boxes, notFound("/bin/x"));
            showErrorBox(boxes, AppError(8, QStringLiteral("Не удалось записать")));
            EXPECT_EQ(boxes.shown.size(), 1u);
        },
        // While the list is open the task fails once more: the next box lists it.
        [&] { showErrorBox(boxes, notFound("/bin/x")); },
    };
    ::testing::internal::CaptureStderr();
    showErrorBox(boxes, notFound("/bin/first"));
    const std::string log = ::testing::internal::GetCapturedStderr();

    const std::vector<QString> expected = {
        QStringLiteral("53\r\nФайл не найден: /bin/first"),
        Heading + QStringLiteral("\r\n53 Файл не найден: /bin/x — 4 раза"
                                 "\r\n8 Не удалось записать — 2 раза"),
        Heading + QStringLiteral("\r\n53 Файл не найден: /bin/x — 1 раз"),
    };
    EXPECT_EQ(boxes.shown, expected);
    EXPECT_NE(log.find("53: Файл не найден: /bin/x"), std::string::npos) << log;

    // The last box closed with nothing kept: the next failure has its own box.
    showErrorBox(boxes, AppError::overflow());
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[3], QStringLiteral("6\r\nПереполнение"));
}

TEST(ErrorBox, CountsInTheListReadAsRussianCountsThem) {
    struct Case {
        int times;
        const char* text;
    };
    const Case cases[] = {{1, "1 раз"},     {2, "2 раза"},  {4, "4 раза"},    {5, "5 раз"},
                          {11, "11 раз"},   {12, "12 раз"}, {14, "14 раз"},   {21, "21 раз"},
                          {22, "22 раза"},  {25, "25 раз"}, {111, "111 раз"}, {112, "112 раз"},
                          {102, "102 раза"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        OpenBoxes boxes;
        boxes.whileOpen = {[&] {
            for (int i = 0; i < c.times; ++i) showErrorBox(boxes, AppError::overflow());
        }};
        ::testing::internal::CaptureStderr();
        showErrorBox(boxes, AppError::overflow());
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1],
                  Heading + QStringLiteral("\r\n6 Переполнение — ") + QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace velmora
