#pragma once
// What the end-to-end runs bring along: small DSL dictionaries whose
// articles each show a picture in a colour of its own, so that a screenshot
// tells which article a window shows, and a way to find a toolbar or
// list icon of the program in a screenshot, as a person finds it by its
// look.

#include "session.h"

#include "config/config.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <limits>
#include <optional>

namespace EndToEnd {

// A configuration whose program keeps to itself and its window: no scan
// popup, hotkeys, tray icon or release checks. Runs turn on what they test.
inline Config::Class quietConfiguration() {
    Config::Class cfg;
    cfg.preferences.enableScanPopup = false;
    cfg.preferences.enableClipboardHotkey = false;
    cfg.preferences.enableMainWindowHotkey = false;
    cfg.preferences.enableTrayIcon = false;
    cfg.preferences.checkForNewReleases = false;
    return cfg;
}

// The size of every picture of the articles at the zoom factor 1.
inline QSize const pictureSize(120, 80);

inline QByteArray pictureBytes(QColor const& colour, QSize const& size = pictureSize) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// One article of a picture dictionary: its headword, the colour of its
// picture and a line of text below the picture.
struct PictureArticle {
    QString headword;
    QColor colour;
    QString text;
};

// Writes `folder`/NAME.dsl, in UTF-8 with its byte-order mark, with one
// article per entry, and the pictures into its resource folder beside it.
inline bool writePictureDictionary(QString const& folder, QString const& name,
                                   QList<PictureArticle> const& articles) {
    QString dsl = QString("#NAME \"%1\"\n"
                          "#INDEX_LANGUAGE \"English\"\n"
                          "#CONTENTS_LANGUAGE \"English\"\n")
                      .arg(name);
    QString const path = QDir(folder).filePath(name + ".dsl");
    for (PictureArticle const& article : articles) {
        QString const picture = article.headword + ".png";
        dsl += QString("\n%1\n\t[m1][s]%2[/s][/m]\n\t[m1]%3[/m]\n")
                   .arg(article.headword, picture, article.text);
        if (!writeFile(path + ".files/" + picture, pictureBytes(article.colour)))
            return false;
    }
    return writeFile(path, "\xEF\xBB\xBF" + dsl.toUtf8());
}

// The pixels of `image` of about `colour` (each channel within
// `tolerance`), as their bounding box; empty when there is none. A picture
// drawn at a zoom other than 1 has blended edges, which a tolerance of a
// few steps leaves out.
inline QRect areaNear(QImage const& image, QColor const& colour, int tolerance = 0) {
    QImage const rgb = image.convertToFormat(QImage::Format_RGB32);
    QRect area;
    for (int y = 0; y < rgb.height(); ++y) {
        QRgb const* line = reinterpret_cast<QRgb const*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qAbs(qRed(line[x]) - colour.red()) <= tolerance &&
                qAbs(qGreen(line[x]) - colour.green()) <= tolerance &&
                qAbs(qBlue(line[x]) - colour.blue()) <= tolerance)
                area |= QRect(x, y, 1, 1);
    }
    return area;
}

// Where the program's icon `iconFile` (a PNG of the source tree's
// resources) shows in `image` within `within`, drawn at one of the usual
// icon sizes: the centre of the best match, when it is a good one. Only the
// icon's opaque pixels are compared, so the background it is drawn on does
// not matter.
inline std::optional<QPoint> findIcon(QImage const& image, QString const& iconFile,
                                      QRect const& within) {
    QImage const icon(iconFile);
    if (icon.isNull())
        return std::nullopt;
    QImage const screen = image.convertToFormat(QImage::Format_ARGB32);
    QRect const area = within & screen.rect();
    double best = std::numeric_limits<double>::max();
    QPoint bestCentre;
    for (int side : {16, 22, 24, 32}) {
        QImage const needle =
            icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
        QList<QPoint> opaque;
        for (int y = 0; y < needle.height(); ++y)
            for (int x = 0; x < needle.width(); ++x)
                if (qAlpha(needle.pixel(x, y)) == 255)
                    opaque.append(QPoint(x, y));
        if (opaque.size() < side * side / 4)
            continue;
        for (int top = area.top(); top + needle.height() <= area.bottom() + 1; ++top)
            for (int left = area.left(); left + needle.width() <= area.right() + 1; ++left) {
                double difference = 0;
                for (QPoint const& p : opaque) {
                    QRgb const a = needle.pixel(p);
                    QRgb const b = screen.pixel(left + p.x(), top + p.y());
                    difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                                  qAbs(qBlue(a) - qBlue(b));
                    if (difference / opaque.size() >= best)
                        break;
                }
                difference /= opaque.size();
                if (difference < best) {
                    best = difference;
                    bestCentre = QPoint(left + needle.width() / 2, top + needle.height() / 2);
                }
            }
    }
    // An average difference of a few steps per pixel is the same icon,
    // scaled by another filter; another icon differs by far more.
    if (best > 40)
        return std::nullopt;
    return bestCentre;
}

} // namespace EndToEnd
