#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

// Largest difference of any channel between two pictures of the same size.
// Colours are weighed by their alpha, so the colour of an (almost)
// transparent pixel counts as little as it shows. -1 when sizes differ.
inline int maxChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            const int a = qAlpha(p[c]), b = qAlpha(q[c]);
            auto weighed = [&](int u, int v) { return std::abs(u * a - v * b) / 255; };
            worst = std::max({worst, weighed(qRed(p[c]), qRed(q[c])), weighed(qGreen(p[c]), qGreen(q[c])),
                              weighed(qBlue(p[c]), qBlue(q[c])), std::abs(a - b)});
        }
    }
    return worst;
}

// Mean channel difference of two pictures of one shape, both reduced to
// 90 x 60, leaving out the middle where each sample photo names its
// orientation: small for the same photo, large for it turned or mirrored.
inline double photoDifference(const QImage &a, const QImage &b)
{
    const QImage x =
        a.scaled(90, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage y =
        b.scaled(90, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 90; ++c) {
            if (c > 25 && c < 65 && r > 15 && r < 45)
                continue;
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            n += 3;
        }
    return sum / n;
}
