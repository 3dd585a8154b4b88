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
