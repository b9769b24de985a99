// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program's picture scaled to one size, for the icon
// theme's folders. The picture is the one the program shows (src/ui), so
// the menu and the tray never disagree.
//
//   velmora_scaleicon IN.png SIZE OUT.png
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: velmora_scaleicon IN.png SIZE OUT.png\n", stderr);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (picture.isNull() || !ok || size <= 0) {
        std::fprintf(stderr, "velmora_scaleicon: cannot read %s or size %s\n", argv[1], argv[2]);
        return 1;
    }
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "velmora_scaleicon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
