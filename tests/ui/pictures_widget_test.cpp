// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include <gtest/gtest.h>

#include <QImage>

namespace velmora {
namespace {

QImage imageOf(const QPixmap& pm) {
    return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon gives each drawn size as drawn, another size from the next larger
// one scaled down, nothing above the largest, and the disabled look too.
TEST(ProgramIcon, EachSizeIsTheClockDrawnOrScaledFromTheNextLarger) {
    const QIcon icon = programIcon();
    QList<QSize> sizes;
    for (const int s : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(s);
        sizes << QSize(s, s);
        EXPECT_EQ(imageOf(icon.pixmap(s)), imageOf(programPicture(s)));
    }
    EXPECT_EQ(icon.availableSizes(), sizes);
    const struct { int asked, from; } between[] = {{20, 22}, {30, 32}, {100, 128}, {8, 16}};
    for (const auto& c : between) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(imageOf(icon.pixmap(c.asked)),
                  imageOf(programPicture(c.from).scaled(c.asked, c.asked, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation)));
    }
    EXPECT_EQ(icon.pixmap(512).size(), QSize(256, 256));
    EXPECT_EQ(icon.actualSize(QSize(512, 512)), QSize(256, 256));
    const QImage disabled = imageOf(icon.pixmap(QSize(32, 32), QIcon::Disabled));
    EXPECT_EQ(disabled.size(), QSize(32, 32));
    EXPECT_NE(disabled, imageOf(programPicture(32)));
    // A copy of the icon draws the same.
    const QIcon copy = icon;
    EXPECT_EQ(imageOf(copy.pixmap(48)), imageOf(programPicture(48)));
}

}  // namespace
}  // namespace velmora
