/*
 * Works out where a pane's texts and legends go, in twips, without drawing anything. fitPaneText
 * tries a text's forms longest first, turns its Xie alignment into a top-left corner, holds it in
 * its band, steps point texts right past taken boxes, and returns the first form whose ink box
 * stays in bounds and touches nothing. The legend fitters drop trailing items or entries until
 * legendFits accepts the box. segmentCrosses and firstUncrossed test candidate boxes against the
 * drawn series. otherCorners, lineLegendCorners and textCorners produce the mirrored places a
 * legend or text may move to, each checked with the same fit and overlap rules.
 */
#include "charts/panetexts.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

// The legend box reaches 300 twips right of the widest entry, and 50 above and 40 below its lines.
constexpr double kLegendTextInset = 300;
constexpr double kLegendTop = 50;
constexpr double kLegendBottom = 40;

// Two boxes touch when they are closer than kTextGapAcross across and closer than kTextGapDown
// down; both must hold. The comparisons are strict, so a.x2 = 1000 and b.x1 = 1030 do not touch.
bool touches(const TwipRect& a, const TwipRect& b) {
    return a.x1 < b.x2 + kTextGapAcross && b.x1 - kTextGapAcross < a.x2
           && a.y1 < b.y2 + kTextGapDown && b.y1 - kTextGapDown < a.y2;
}

// The box a legend needs lies inside the plot, a pixel clear of the frame.
bool legendFits(double x, double y, double widest, double lines, double lineHeight,
                const PaneRoom& room) {
    // The width is rounded to whole twips, exactly as lineLegendBox does, so a box built there
    // passes or fails here the same way.
    const double right = x + std::rint(widest) + kLegendTextInset;
    const double bottom = y + kLegendTop + lines * lineHeight + kLegendBottom;
    return x > room.margins.Left && y > room.margins.Top
           && right <= room.plotRight() - kTextGapDown && bottom <= room.plotBottom() - kTextGapDown;
}

struct Candidate {
    double left = 0; // where Xie starts the text, blanks included
    double top = 0;
    // The width of the leading blanks; the ink box starts after them.
    double blank = 0;
    double width = 0;
    [[nodiscard]] TwipRect ink(double lineHeight) const {
        return {left + blank, top, left + width, top + lineHeight};
    }
};

// Counts leading whitespace; a text that is all blanks gives its full size.
qsizetype leadingBlanks(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && text[n].isSpace())
        ++n;
    return n;
}

} // namespace

QStringList elidedForms(const QString& whole) {
    // A text already cut is cut further from before its ellipsis.
    const QString text = whole.endsWith(u'…') ? whole.chopped(1) : whole;
    QStringList forms;
    // Form n keeps n characters: "abc" gives "ab…" and then "a…".
    for (qsizetype n = text.size() - 1; n >= 1; --n) {
        // A cut never splits a surrogate pair nor leaves a blank before the ellipsis.
        if (text[n - 1].isHighSurrogate())
            continue;
        const QString kept = text.left(n).trimmed();
        // Trimming can make two lengths yield the same form ("ab c" at 3 and at 2 both give
        // "ab…"). Only the previous form is compared, which removes such repeats. A kept part that
        // is all blanks is skipped.
        if (!kept.isEmpty() && (forms.isEmpty() || forms.last() != kept + u'…'))
            forms << kept + u'…';
    }
    return forms;
}

std::optional<TextPlace> fitPaneText(const PaneText& text, const PaneRoom& room,
                                     const std::vector<TwipRect>& taken) {
    const double lh = text.font.lineHeight;
    for (qsizetype f = 0; f < text.forms.size(); ++f) {
        const QString& form = text.forms[f];
        const double placing = text.font.placing(form);
        Candidate c;
        c.width = text.font.width(form);
        c.blank = text.font.width(form.left(leadingBlanks(form)));
        // Align 0 is a point at (x, y). Align 1 is centred across with x as the top. Align 2 sits
        // y twips from the right edge with x as the top. Align 3 sits x from the right edge and y
        // up from the bottom.
        if (text.align == 0) {
            c.left = text.x;
            c.top = text.y;
        } else if (text.align == 1) {
            c.left = room.W / 2 - placing / 2;
            c.top = text.x;
        } else if (text.align == 2) {
            c.left = room.W - placing - text.y;
            c.top = text.x;
        } else if (text.align == 3) {
            c.left = room.W - text.x - placing;
            c.top = room.H - text.y;
        } else {
            // Printed where the last print ended, which only the surface knows.
            return TextPlace{f, text.x, text.y, c.ink(lh), false};
        }
        // The band is chosen by the candidate's top. Above the plot, the text may span the whole
        // pane width and must end kTextGapDown above the top margin. Otherwise it stays inside the
        // plot frame with gaps on every side.
        const bool above = c.top < room.margins.Top;
        const double lowest = above ? room.margins.Top - kTextGapDown
                                    : room.plotBottom() - kTextGapDown;
        const double leftmost = above ? 0 : room.margins.Left + kTextGapDown;
        const double rightmost = above ? room.W : room.plotRight() - kTextGapDown;
        if (c.top + lh > lowest) {
            if (!above) continue;
            c.top = std::floor(lowest - lh);
            if (c.top < 0) continue;
        }
        // A text at a point steps right past each text it would cover.
        for (size_t pass = 0; text.align == 0 && pass <= taken.size(); ++pass) {
            const TwipRect ink = c.ink(lh);
            double past = ink.x1;
            for (const TwipRect& r : taken)
                if (touches(ink, r)) past = std::max(past, r.x2 + kTextGapAcross);
            if (past == ink.x1) break;
            c.left = std::ceil(past - c.blank);
        }
        const TwipRect ink = c.ink(lh);
        // Bounds are checked after stepping, so a step that pushes the text out of range moves on
        // to the next shorter form.
        if (ink.x1 < leftmost || ink.x2 > rightmost) continue;
        if (std::any_of(taken.begin(), taken.end(), [&ink](const TwipRect& r) { return touches(ink, r); }))
            continue;
        // The caller's arguments are kept, then rewritten from the fitted top. Align 0 sets both.
        // Align 3 stores the top as a distance up from H, reversing top = H - y. Aligns 1 and 2
        // carry the top in x.
        TextPlace place{f, text.x, text.y, ink, !above, text.align};
        const auto top = static_cast<int32_t>(c.top);
        if (text.align == 0) {
            place.x = static_cast<int32_t>(c.left);
            place.y = top;
        } else if (text.align == 3) {
            place.y = static_cast<int32_t>(room.H) - top;
        } else {
            place.x = top;
        }
        return place;
    }
    return std::nullopt;
}

std::optional<QString> fitLineLegend(const QString& items, int32_t x, int32_t y, const PaneRoom& room,
                                     const TextMeasure& width, double lineHeight) {
    const QStringList parts = items.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype n = parts.size(); n > 0; --n) {
        // The full run keeps the caller's own spacing; shorter runs are rejoined with single
        // blanks. Items with no parts give nothing.
        const QString shown = n == parts.size() ? items : parts.first(n).join(QLatin1Char(' '));
        if (legendFits(x, y, width(shown), 1, lineHeight, room))
            return shown;
    }
    return std::nullopt;
}

qsizetype fitStackedLegend(const QStringList& entries, int32_t x, int32_t y, const PaneRoom& room,
                           const TextMeasure& width, double lineHeight) {
    // Only the first n entries set the width. Returns 0 when none fit, including for an empty
    // list.
    for (qsizetype n = entries.size(); n > 0; --n) {
        double widest = 0;
        for (qsizetype i = 0; i < n; ++i)
            widest = std::max(widest, width(entries[i]));
        if (legendFits(x, y, widest, static_cast<double>(n), lineHeight, room))
            return n;
    }
    return 0;
}

// A clip by parameter: t runs from 0 at (x1,y1) to 1 at (x2,y2), and each side of the grown box
// narrows [t0, t1]. For (0,0)–(100,0) against x 40..60, y -10..10 with no clearance, t0 = 0.4 and
// t1 = 0.6, so it crosses. Merely touching an edge gives t0 == t1 and still counts.
bool segmentCrosses(const SeriesSegment& s, const TwipRect& box, double clearance) {
    // Clipped to the box as a parameter range along the segment.
    const double dx = s.x2 - s.x1;
    const double dy = s.y2 - s.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x1 - (box.x1 - clearance), box.x2 + clearance - s.x1,
                         s.y1 - (box.y1 - clearance), box.y2 + clearance - s.y1};
    double t0 = 0;
    double t1 = 1;
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: wholly outside when q is negative, otherwise
        // unconstrained.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// With no series the first candidate is chosen; with no candidates the result is nothing.
std::optional<size_t> firstUncrossed(const std::vector<TwipRect>& candidates,
                                     const DrawnSeries& series) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        const TwipRect& box = candidates[i];
        const bool crossed = std::any_of(series.begin(), series.end(), [&box](const auto& segments) {
            return std::any_of(segments.begin(), segments.end(), [&box](const SeriesSegment& s) {
                return segmentCrosses(s, box, kSeriesClearance);
            });
        });
        if (!crossed) return i;
    }
    return std::nullopt;
}

// The box's inset on its nearer side is reused on the far side, never less than kTextGapDown. For
// a plot from 500 to 9490 and a box at 600..2600, the inset is 100 and otherX = floor(9490 - 100 -
// 2000) = 7390. An equal inset on both sides sends the box to the right.
std::vector<TwipRect> otherCorners(const TwipRect& own, const PaneRoom& room) {
    const double w = own.x2 - own.x1;
    const double h = own.y2 - own.y1;
    const double left = own.x1 - room.margins.Left;
    const double right = room.plotRight() - own.x2;
    const double top = own.y1 - room.margins.Top;
    const double bottom = room.plotBottom() - own.y2;
    const double across = std::max(std::min(left, right), kTextGapDown);
    const double down = std::max(std::min(top, bottom), kTextGapDown);
    const double otherX = left <= right ? std::floor(room.plotRight() - across - w)
                                        : std::ceil(room.margins.Left + across);
    const double otherY = top <= bottom ? std::floor(room.plotBottom() - down - h)
                                        : std::ceil(room.margins.Top + down);
    const auto at = [w, h](double x, double y) { return TwipRect{x, y, x + w, y + h}; };
    return {at(own.x1, otherY), at(otherX, own.y1), at(otherX, otherY)};
}

TwipRect lineLegendBox(const QString& shown, int32_t x, int32_t y, const TextMeasure& width,
                       double lineHeight) {
    return {static_cast<double>(x), static_cast<double>(y), x + std::rint(width(shown)) + kLegendTextInset,
            y + kLegendTop + lineHeight + kLegendBottom};
}

std::vector<TwipRect> lineLegendCorners(const TwipRect& own, const PaneRoom& room,
                                        const std::vector<TwipRect>& taken) {
    std::vector<TwipRect> out;
    // Undoes lineLegendBox's additions to recover the width and line height, so `own` must come
    // from lineLegendBox.
    const double widest = own.x2 - own.x1 - kLegendTextInset;
    const double lineHeight = own.y2 - own.y1 - kLegendTop - kLegendBottom;
    for (const TwipRect& box : otherCorners(own, room)) {
        if (!legendFits(box.x1, box.y1, widest, 1, lineHeight, room)) continue;
        if (std::any_of(taken.begin(), taken.end(), [&box](const TwipRect& r) { return touches(box, r); }))
            continue;
        out.push_back(box);
    }
    return out;
}

std::vector<TextPlace> textCorners(const PaneText& text, const TextPlace& own, const PaneRoom& room,
                                   const std::vector<TwipRect>& taken) {
    std::vector<TextPlace> out;
    // A text keeps its band: the row below is where the crosshair's read-outs find room.
    const std::vector<TwipRect> corners{otherCorners(own.ink, room)[1]};
    // Forms run from the longest up to the one shown, never shorter than it.
    for (qsizetype f = 0; f <= own.form && f < text.forms.size(); ++f) {
        const QString& form = text.forms[f];
        const double blank = text.font.width(form.left(leadingBlanks(form)));
        const double inkWidth = text.font.width(form) - blank;
        for (const TwipRect& corner : corners) {
            // A form shorter than the one shown keeps to the corner's outer edge.
            const bool rightSide = corner.x1 - room.margins.Left > room.plotRight() - corner.x2;
            const double inkLeft = rightSide ? corner.x2 - inkWidth : corner.x1;
            // The corner is placed as a point text whose ink starts at inkLeft. Flooring may shift
            // it by less than a twip, and the check below allows for that.
            const PaneText at{{form}, 0, static_cast<int32_t>(std::floor(inkLeft - blank)),
                              static_cast<int32_t>(corner.y1), text.font};
            std::optional<TextPlace> place = fitPaneText(at, room, taken);
            // Not stepped past another text: that would be no corner.
            if (!place || !place->inPlot || place->ink.y1 != corner.y1 || std::abs(place->ink.x1 - inkLeft) >= 1)
                continue;
            // The one-form text always comes back as form 0, so the real index is put back.
            place->form = f;
            out.push_back(*place);
        }
    }
    return out;
}

} // namespace charts
