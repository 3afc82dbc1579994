/*
 * Draws a candlestick chart widget whose picture lives on a backing surface measured in twips,
 * with labels and a crosshair drawn over that picture at paint time. Bar data arrives through
 * DrawKline as one '|'-separated text, and the parsed results are cached in m_read until that text
 * changes. Each redraw repaints the frame, grid, month ticks, candles and moving averages, then
 * refits the head row and the averages' row with fitHeadRow. Mouse events are turned into twips,
 * raise the control's mouse signals and drive the crosshair: placeCross sets positions and
 * captions, showCross sets visibility, and overlayChanged sets the mask and schedules a paint.
 * frame() puts together the surface picture, the overlay and the sunken edge, while KlineForms is
 * a tool window that shows the values of the bar under the crosshair while crosshair mode is on.
 */
#include "charts/kline.h"

#include "charts/labelfit.h"

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/propertybag.h"
#include "platform/screen.h"
#include "platform/surface.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"
#include "state/quotetables.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::OleColor;

namespace {

constexpr OleColor kSilver = 0xC0C0C0;
constexpr OleColor kOrange = 0x80FF;
constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kBlue = 0xFF0000;
const QString kLabelTip = QStringLiteral("点击将显示或隐藏指定均线 ");
constexpr double kMaLabelWidth = 1005;
constexpr double kHeadTop = 45;
constexpr double kAverageTop = 315;
constexpr double kMarginPad = 15; // a pixel between a price label and the frame

// Converts twips to pixels by dividing by the twips-per-pixel factor and rounding to the nearest
// whole number: 45 twips at 15 per pixel gives 3.
int px(double twips, int perPixel) { return static_cast<int>(std::lround(twips / perPixel)); }

// Builds a visible label at a position given in twips; for an auto-sizing label, autoSize later
// replaces the width and height passed here.
ChartLabel label(const QString& caption, double left, double top, double width, double height,
                 OleColor fore, const QFont& font, bool autoSize = true) {
    ChartLabel l;
    l.Caption = caption;
    l.Left = left;
    l.Top = top;
    l.Width = width;
    l.Height = height;
    l.Visible = true;
    l.AutoSize = autoSize;
    l.ForeColor = fore;
    l.Font = font;
    return l;
}

// The crosshair read-outs are white on an opaque blue back with a 240-twip height; the constructor
// leaves them without a caption or position until placeCross fills them.
ChartLabel crossLabel(const QFont& font) {
    ChartLabel l;
    l.Opaque = true;
    l.BackColor = kBlue;
    l.ForeColor = kWhite;
    l.Font = font;
    l.Height = 240;
    return l;
}

} // namespace

// Starts with an empty image surface; syncSize gives it the client size once the control has one.
Kline::Kline(QWidget* parent) : Kline(std::make_unique<platform::ImageSurface>(0, 0), parent) {}

// A null surface is replaced, so every later use of m_surface can dereference it without a check.
Kline::Kline(std::unique_ptr<platform::Surface> surface, QWidget* parent)
    : QWidget(parent),
      m_surface(surface ? std::move(surface) : std::make_unique<platform::ImageSurface>(0, 0)) {
    // StrongFocus lets key events reach keyPressEvent, and mouse tracking delivers moves with no
    // button held, which crosshair mode depends on.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_surface->BackColor = kKlineBackColor;
    m_surface->ForeColor = kKlineForeColor;
    // The surface takes the parent's font, or ambientFont's fallback when there is no parent.
    applyFont(ambientFont());
    m_labelFont = platform::surfaceFont(QStringLiteral("宋体"), 9, false);
    const QFont captionFont = platform::surfaceFont(QStringLiteral("宋体"), 10.5, false);
    Label5 = label(QStringLiteral("-"), 720, 45, 105, 210, kSilver, captionFont);
    Label6 = label(QStringLiteral("日线图"), 1575, 45, 630, 210, kSilver, captionFont);
    const QStringList heads = {QStringLiteral("开盘:"), QStringLiteral("最高:"),
                               QStringLiteral("最低:"), QStringLiteral("收盘:"),
                               QStringLiteral("涨跌:")};
    // Each head sits 495 twips left of its read-out in readLefts (2430 and 2925 for the open), so
    // a head and its figure read as one pair.
    const double headLefts[] = {2430, 3645, 4860, 6075, 7290};
    for (int i = 0; i < 5; ++i)
        Label1s[5 + i] = label(heads[i], headLefts[i], 45, 450, 180, kWhite, m_labelFont);
    const double maLefts[] = {720, 1755, 2880, 4005, 5130};
    // Label1s[0..4] are the averages' labels; only index 0 is not auto-sized, so it keeps
    // kMaLabelWidth until paintChart widens it with roomFor.
    for (int i = 0; i < 5; ++i)
        Label1s[i] = label(maResetText(kMaPeriods[i]), maLefts[i], 315, kMaLabelWidth, 240,
                           kMaColours[i], m_labelFont, i != 0);
    // The read-outs start with a placeholder caption, so autoSize gives them a width before any
    // bar is shown.
    ChartLabel* readOuts[] = {&cKai, &cMax, &cMin, &cShou, &cZD};
    const double readLefts[] = {2925, 4140, 5355, 6570, 7785};
    for (int i = 0; i < 5; ++i)
        *readOuts[i] = label(QStringLiteral("0000.00"), readLefts[i], 45, 630, 180, kOrange,
                             m_labelFont);
    Labelx = crossLabel(m_labelFont);
    Labely = crossLabel(m_labelFont);
    Labelb = crossLabel(m_labelFont);
    // Labelb sizes itself from the bar's first field in placeCross, while Labelx and Labely take
    // their widths from fitCrossLabels.
    Labelb.AutoSize = true;
    for (ChartLabel* l : {&Label5, &Label6, &cKai, &cMax, &cMin, &cShou, &cZD})
        autoSize(*l);
    for (int i = 1; i < 10; ++i)
        autoSize(Label1s[i]);
    // This first placement runs before the control has a width, so labelsRight passes infinity as
    // the limit.
    placeHeadRow();
}

Kline::~Kline() = default;

// The labels' room ends at the control's right edge; a control not laid out yet has no edge.
double Kline::labelsRight() const {
    const int w = clientRect().width();
    // A 600-pixel client at 15 twips per pixel gives a right edge at 9000 twips.
    return w > 0 ? w * TwipsX : std::numeric_limits<double>::infinity();
}

// Long instrument names, wide prices and a narrow control would otherwise print the head row's
// texts over each other, past the edge or down onto the plot: the row stays on its line and
// leaves out the read-outs that matter least (the open, always 0, first; the close last), then
// shortens the name.
void Kline::placeHeadRow() {
    static constexpr double kDesignLefts[] = {720, 1575, 2430, 2925, 3645, 4140, 4860, 5355, 6075, 6570, 7290, 7785};
    static const std::vector<int> kDropOrder = {2, 4, 3, 6, 1, 5};
    ChartLabel* row[] = {&Label5, &Label6, &Label1s[5], &cKai,  &Label1s[6], &cMax,
                         &Label1s[7], &cMin, &Label1s[8], &cShou, &Label1s[9], &cZD};
    const double right = labelsRight();
    // Starts again from the full name kept in Tag, since an earlier, narrower pass may have
    // chopped Caption; without this the name would stay short after the control widens.
    if (!Label5.Tag.isEmpty() && Label5.Caption != Label5.Tag) {
        Label5.Caption = Label5.Tag;
        autoSize(Label5);
    }
    std::vector<HeadItem> items;
    // Each item carries its design left, its current width, and a flag that is true only for the
    // five read-outs cKai to cZD.
    for (size_t i = 0; i < std::size(row); ++i)
        items.push_back({kDesignLefts[i], row[i]->Width,
                         row[i] == &cKai || row[i] == &cMax || row[i] == &cMin ||
                             row[i] == &cShou || row[i] == &cZD});
    std::vector<std::optional<double>> lefts = fitHeadRow(items, right, kDropOrder);
    // The name alone too wide: it loses characters from its end, never runs past the edge.
    while (Label5.Caption.size() > 1 && *lefts[0] + Label5.Width > right) {
        Label5.Caption.chop(1);
        autoSize(Label5);
        items[0].width = Label5.Width;
        lefts = fitHeadRow(items, right, kDropOrder);
    }
    for (size_t i = 0; i < std::size(row); ++i) {
        // A label that fitHeadRow leaves out is hidden but keeps its design left.
        row[i]->Visible = lefts[i].has_value();
        row[i]->Left = lefts[i].value_or(kDesignLefts[i]);
        // The larger caption font would reach down onto the plot's frame from the design's top.
        row[i]->Top = std::clamp(kKMarginTop - row[i]->Height, 0.0, kHeadTop);
    }
    placeAverageRow();
}

// The averages' labels stand in the plot's top on one line, clear of the crosshair's right
// read-out: where four-digit prices make them wider than the line, the longer averages are left
// out rather than cut or wrapped down onto the candles.
void Kline::placeAverageRow() {
    static constexpr double kDesignLefts[] = {720, 1755, 2880, 4005, 5130};
    static const std::vector<int> kDropOrder = {4, 3, 2, 1};
    std::vector<HeadItem> items;
    for (int i = 0; i < 5; ++i) {
        // The text is measured as well because Label1s[0] is not auto-sized, so its Width can be
        // less than its caption needs.
        const double text = platform::textWidthTwips(Label1s[i].Font, Label1s[i].Caption);
        items.push_back({kDesignLefts[i], std::max(Label1s[i].Width, text)});
    }
    // The right limit leaves room for the wider of the right margin and a wide price, so no
    // average label ends up under the crosshair's right read-out.
    const double readOut = platform::textWidthTwips(Labely.Font, QStringLiteral("88888.88"));
    const double right = labelsRight() - std::max(kKMarginRight, readOut);
    const std::vector<std::optional<double>> lefts = fitHeadRow(items, right, kDropOrder);
    for (int i = 0; i < 5; ++i) {
        const auto at = static_cast<size_t>(i);
        Label1s[i].Visible = lefts[at].has_value();
        Label1s[i].Left = lefts[at].value_or(kDesignLefts[i]);
        Label1s[i].Top = kAverageTop;
    }
}

OleColor Kline::BackColor() const { return m_surface->BackColor; }
// Each setter reports the change and then redraws, so the bars already held are painted again in
// the new colour.
void Kline::setBackColor(OleColor color) {
    applyBackColor(color);
    emit PropertyChanged(QStringLiteral("BackColor"));
    redraw();
}

// syncSize comes first, so Cls clears a surface of the current client size in the new back colour.
void Kline::applyBackColor(OleColor color) {
    m_surface->BackColor = color;
    syncSize();
    m_surface->Cls();
    update();
}

OleColor Kline::ForeColor() const { return m_surface->ForeColor; }
void Kline::setForeColor(OleColor color) {
    m_surface->ForeColor = color;
    emit PropertyChanged(QStringLiteral("ForeColor"));
    redraw();
}

void Kline::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

QFont Kline::Font() const {
    return klineFont(m_surface->FontName(), m_surface->FontSize(), m_surface->FontBold(),
                     m_fontItalic, m_fontUnderline, m_fontStrikeOut);
}

// storedFont gives nothing for a font it rejects; that raises run-time error 380 and leaves the
// current font in place.
void Kline::setFont(const QFont& font) {
    const std::optional<QFont> f = storedFont(font);
    if (!f)
        throw platform::VbError(380, QStringLiteral("Invalid property value"),
                                QStringLiteral("Kline"));
    applyFont(*f);
    emit PropertyChanged(QStringLiteral("Font"));
}

void Kline::applyFont(const QFont& font) {
    m_surface->setFontName(font.family());
    (void)m_surface->setFontSize(fontPoints(font));
    m_surface->setFontBold(font.bold());
    m_fontItalic = font.italic();
    m_fontUnderline = font.underline();
    m_fontStrikeOut = font.strikeOut();
}

// With no parent, the chart falls back to a 9-point font by name.
QFont Kline::ambientFont() const {
    if (const QWidget* host = parentWidget())
        return klineFont(host->font());
    return klineFont(QStringLiteral("宋体"), 9, false);
}

void Kline::setBackStyle(int16_t style) {
    if (!storedStyle(style))
        throw platform::VbError(380, QStringLiteral("Invalid property value"),
                                QStringLiteral("Kline"));
    m_backStyle = style;
    // Opaque painting is claimed only for the opaque style; otherwise Qt must paint what lies
    // beneath the control first.
    setAttribute(Qt::WA_OpaquePaintEvent, style == kBackStyleOpaque);
    emit PropertyChanged(QStringLiteral("BackStyle"));
    redraw();
    // overlayChanged comes after the redraw, so the mask is set for a transparent style or cleared
    // for an opaque one.
    overlayChanged();
}

void Kline::setBorderStyle(int16_t style) {
    if (!storedStyle(style))
        throw platform::VbError(380, QStringLiteral("Invalid property value"),
                                QStringLiteral("Kline"));
    m_borderStyle = style;
    // The border changes the client rectangle, so the surface is resized before the redraw.
    syncSize();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
    redraw();
    overlayChanged();
}

// repaint paints at once, while update only schedules a paint.
void Kline::Refresh() { repaint(); }

// A new control takes its host's font.
void Kline::InitProperties() { applyFont(ambientFont()); }

void Kline::readProperties(const platform::PropertyBag& bag) {
    applyProperties(readKlineProperties(bag, ambientFont()));
}

void Kline::writeProperties(platform::PropertyBag& bag) const {
    KlineProperties p;
    p.BackColor = BackColor();
    p.ForeColor = ForeColor();
    p.Enabled = Enabled();
    p.Font = Font();
    p.BackStyle = m_backStyle;
    p.BorderStyle = m_borderStyle;
    writeKlineProperties(p, bag, ambientFont());
}

// Loading sets the surface itself: nothing is reported as changed. What the control holds is
// drawn again, since the new back colour erased it.
void Kline::applyProperties(const KlineProperties& p) {
    // The styles come first because applyBackColor calls syncSize, which depends on the border;
    // the redraw comes after the font, so text is measured in the loaded font.
    m_borderStyle = p.BorderStyle;
    m_backStyle = p.BackStyle;
    setAttribute(Qt::WA_OpaquePaintEvent, p.BackStyle == kBackStyleOpaque);
    applyBackColor(p.BackColor);
    m_surface->ForeColor = p.ForeColor;
    QWidget::setEnabled(p.Enabled);
    applyFont(p.Font);
    redraw();
    overlayChanged();
}

// The fixed single border takes 2 pixels on each side; any other style takes none.
int Kline::border() const { return m_borderStyle == kBorderStyleFixedSingle ? 2 : 0; }

QRect Kline::clientRect() const {
    const int b = border();
    // A 100×80 widget with a border gives a 96×76 client at (2,2); tiny widgets are clamped to
    // zero size, never a negative one.
    return {b, b, std::max(width() - 2 * b, 0), std::max(height() - 2 * b, 0)};
}

// The border is removed before scaling, so the twips count from the client's origin, the same
// system the surface draws in.
QPointF Kline::twipsAt(QPointF pixels) const {
    const int b = border();
    return {(pixels.x() - b) * TwipsX, (pixels.y() - b) * TwipsY};
}

// A label that is not auto-sized keeps the width and height it was given.
void Kline::autoSize(ChartLabel& l) const {
    if (!l.AutoSize)
        return;
    l.Width = platform::textWidthTwips(l.Font, l.Caption);
    l.Height = platform::lineHeightTwips(l.Font);
}

void Kline::syncSize() {
    // The surface is resized only when the bounded size differs, so an unchanged size keeps the
    // picture already drawn.
    const QSize client = platform::gdi::boundedSurfaceSize(clientRect().width(), clientRect().height());
    if (m_surface->pixelWidth() != client.width() || m_surface->pixelHeight() != client.height())
        m_surface->resize(client.width(), client.height());
}

// Empty texts make DrawKline keep the bars and captions it already holds; 0.03 is the MaxMinBai
// passed on.
void Kline::redraw() { DrawKline(QString(), QString(), QString(), 0.03f); }

void Kline::DrawKline(const QString& Dkstr, const QString& Ktype, const QString& Kltype,
                      float MaxMinBai) {
    // These are copies because the overload that does the work takes non-const references.
    QString a = Dkstr, b = Ktype, c = Kltype;
    DrawKline(a, b, c, MaxMinBai);
}

void Kline::DrawKline(QString& Dkstr, QString& Ktype, QString& Kltype, float MaxMinBai) {
    // An empty Dkstr keeps the previous text; a text with no '|' returns before anything is
    // touched, so the surface and labels stay as they were.
    if (!Dkstr.isEmpty())
        m_barText = Dkstr;
    if (m_barText.isEmpty() || !m_barText.contains(u'|'))
        return;
    m_bars = m_barText.split(u'|');
    // Tag holds the caption as given, while Caption may later be shortened by placeHeadRow.
    if (!Ktype.isEmpty()) {
        Label5.Tag = Ktype;
        Label5.Caption = Ktype;
    } else {
        Label5.Caption = Label5.Tag.isEmpty() ? Label5.Caption : Label5.Tag;
    }
    if (!Kltype.isEmpty()) {
        Label6.Tag = Kltype;
        Label6.Caption = Kltype;
    } else if (!Label6.Tag.isEmpty()) {
        Label6.Caption = Label6.Tag;
    }
    autoSize(Label5);
    autoSize(Label6);
    placeHeadRow();
    // A NowRmb of 0 is taken as unset and gets RmbRate.
    if (NowRmb == 0)
        NowRmb = RmbRate;
    Yangcol = kYangCol;
    Yingcol = kYingCol;
    syncSize();
    try {
        paintChart(MaxMinBai);
    } catch (const platform::VbError&) {
        // A malformed record ends the drawing where it stands; what was painted stays.
    }
    // This runs even after a caught error, so the labels changed before the error still reach the
    // mask and the screen.
    overlayChanged();
}

void Kline::paintChart(float MaxMinBai) {
    platform::Surface& s = *m_surface;
    const double W = s.ScaleWidth();
    const double H = s.ScaleHeight();
    // The bars are parsed again only when the text changes, or when the cached text is empty;
    // m_read = {} also drops the cached averages, so they are worked out again on demand.
    if (m_read.text != m_barText || m_read.text.isEmpty()) {
        m_read = {};
        m_read.range = priceRange(m_bars);
        m_read.closes = readCloses(m_bars);
        m_read.ticks = monthTicks(m_bars);
        m_read.lastReal = LastRealBar(m_bars);
        m_read.decimals = barDecimals(m_bars);
        m_read.text = m_barText;
        try {
            // Reading stops at the first Stop candle; a VbError part way keeps the candles read so
            // far and sets malformedAfter, which is raised only after those candles are drawn.
            for (int i = 0; i < m_bars.size(); ++i) {
                m_read.candles.push_back(candleAt(m_bars, i, m_read.lastReal));
                if (m_read.candles.back().kind == CandleKind::Stop)
                    break;
            }
        } catch (const platform::VbError&) {
            m_read.malformedAfter = true;
        }
    }
    // klineLayout gives nothing when there is no bar to draw.
    const std::optional<KLayout> l = klineLayout(W, H, m_bars.size(), m_read.range, MaxMinBai);
    s.Cls();
    if (!l) {
        // No bar to draw: the averages' labels must not go on showing the chart before's values.
        for (int k = 0; k < 5; ++k) {
            Label1s[k].Caption = maResetText(kMaPeriods[k]);
            autoSize(Label1s[k]);
        }
        placeAverageRow();
        return;
    }
    m_layout = *l;
    s.setDrawStyle(platform::vbSolid);
    s.Box(630, 250, W - 130, H - 210, Yangcol);
    s.Box(630, H - 210, W - 130, H, Yangcol);
    s.Box(630, H - 195, W - 130, H, Yangcol);
    s.ForeColor = Yangcol;
    m_tickSpans.clear();
    m_textBoxes.clear();
    // monthCaptions measures with the surface's font; each tick and month number records its box
    // in m_textBoxes and its number's span in m_tickSpans, which coverWholeOrNone and
    // boxCoveringWhole use later.
    for (const MonthCaption& c : monthCaptions(m_read.ticks, l->slotWidth, [&s](const QString& t) { return s.TextWidth(t); })) {
        s.CurrentX = c.markLeft;
        s.CurrentY = H - 195;
        s.Print(QStringLiteral("|"));
        s.CurrentX = c.numberLeft;
        s.CurrentY = H - 195;
        s.Print(u' ' + QString::number(c.month));
        // The span starts after the space printed before the month, so it covers only the digits.
        m_tickSpans.emplace_back(c.numberLeft + s.TextWidth(QStringLiteral(" ")), c.right);
        const double tickHeight = s.TextHeight(QStringLiteral("|"));
        m_textBoxes.push_back({c.markLeft, H - 195, c.markLeft + s.TextWidth(QStringLiteral("|")), H - 195 + tickHeight});
        m_textBoxes.push_back({m_tickSpans.back().first, H - 195, m_tickSpans.back().second, H - 195 + tickHeight});
    }
    s.setDrawStyle(platform::vbDot);
    // The design's widths, widened again for the captions the read-outs still show: a redraw
    // with the crosshair on must not cut them.
    Labelx.Width = 630;
    Labely.Width = 120;
    fitCrossLabels(W);
    const double iHeight = s.TextHeight(QStringLiteral("I"));
    std::vector<double> gridValues;
    // There are 16 price rows, 0 to 15, but only rows 1 to 14 get a dotted line; row 0 lies at
    // 250, on the frame's top edge.
    for (int i = 0; i <= 15; ++i)
        gridValues.push_back(gridValue(*l, i));
    const charts::TextMeasure measure = [&s](const QString& t) { return s.TextWidth(t); };
    // fitFigureAxis chooses the axis texts so that each fits the left margin less kMarginPad on
    // both sides.
    const QStringList gridTexts =
        charts::fitFigureAxis(gridValues, m_read.decimals, kKMaxDecimals,
                              kKMarginLeft - 2 * kMarginPad, measure, gridText)
            .texts;
    for (int i = 0; i <= 15; ++i) {
        const double y = 250 + i * l->rowHeight;
        if (i >= 1 && i <= 14)
            s.Line(630, y, W - 120, y, Yangcol);
        const QString& text = gridTexts[i];
        const double width = s.TextWidth(text);
        // Each figure is centred in the left margin and kept inside 0 to W.
        s.CurrentX = charts::keepInside(kKMarginLeft / 2 - width / 2, width, 0, W);
        s.CurrentY = y - iHeight / 2;
        s.Print(text);
        // An empty text records no box for the read-outs to avoid.
        if (!text.isEmpty())
            m_textBoxes.push_back({s.CurrentX, y - iHeight / 2, s.CurrentX + width, y + iHeight / 2});
    }
    (void)s.setDrawWidth(1);
    s.ForeColor = Yangcol;
    (void)s.setFontSize(9);

    const int lastReal = m_read.lastReal;
    s.setDrawStyle(platform::vbSolid);
    // A rising candle is a hollow body with wicks from the high to the close and from the open to
    // the low; any other is filled, with wicks from the high to the open and from the close to the
    // low.
    for (int i = 0; i < static_cast<int>(m_read.candles.size()); ++i) {
        const Candle& c = m_read.candles[static_cast<size_t>(i)];
        if (c.kind == CandleKind::Stop)
            break;
        if (c.kind == CandleKind::Skip)
            continue;
        const double x = l->centre(i);
        if (c.kind == CandleKind::Rising) {
            s.ForeColor = Yangcol;
            s.Box(l->bodyLeft(i), l->yOf(c.open), l->bodyRight(i), l->yOf(c.close), Yangcol);
            s.Line(x, l->yOf(c.high), x, l->yOf(c.close), Yangcol);
            s.Line(x, l->yOf(c.open), x, l->yOf(c.low), Yangcol);
        } else {
            s.ForeColor = Yingcol;
            s.FilledBox(l->bodyLeft(i), l->yOf(c.open), l->bodyRight(i), l->yOf(c.close),
                        Yingcol);
            s.Line(x, l->yOf(c.high), x, l->yOf(c.open), Yingcol);
            s.Line(x, l->yOf(c.close), x, l->yOf(c.low), Yingcol);
        }
    }
    // The error is raised only after the good candles are drawn; DrawKline catches it, so the
    // averages and captions below are not updated on that pass.
    if (m_read.malformedAfter)
        platform::raiseSubscript();

    // Every label is reset first, so an average that is hidden shows its reset text and not an old
    // value.
    for (int k = 0; k < 5; ++k) {
        Label1s[k].Caption = maResetText(kMaPeriods[k]);
        autoSize(Label1s[k]);
    }
    for (int k = 0; k < 5; ++k) {
        if (m_maHidden[k])
            continue;
        const int N = kMaPeriods[k];
        // An average that is shown says it has no value until its line reaches a last bar.
        Label1s[k].Caption = maNoValueText(N);
        autoSize(Label1s[k]);
        // An average needs more than N+1 bars: with N=5, six bars give 5 <= 5 and skip, while
        // seven bars draw.
        if (m_bars.size() - 1 <= N)
            continue;
        std::optional<ReadBars::Average>& average = m_read.averages[static_cast<size_t>(k)];
        // An average is worked out once for each bar text and kept in m_read.averages, so toggling
        // a label back on reuses it.
        if (!average) {
            ReadBars::Average read;
            read.values = movingAverage(m_read.closes, N, lastReal, m_read.decimals);
            read.line = maLine(read.values, N);
            read.numbers.resize(read.values.size());
            // Only the ends of segments and the last bar get a number; the other entries stay 0,
            // and the drawing below never reads them.
            for (const auto& [a, b] : read.line.segments) {
                read.numbers[static_cast<size_t>(a)] = platform::CDbl(read.values[a]);
                read.numbers[static_cast<size_t>(b)] = platform::CDbl(read.values[b]);
            }
            if (read.line.lastBar >= 0)
                read.numbers[static_cast<size_t>(read.line.lastBar)] =
                    platform::CDbl(read.values[read.line.lastBar]);
            average = std::move(read);
        }
        const std::vector<double>& numbers = average->numbers;
        const MaLine& line = average->line;
        s.ForeColor = kMaColours[k];
        for (const auto& [a, b] : line.segments)
            s.Line(l->centre(a), l->yOf(numbers[a]), l->centre(b), l->yOf(numbers[b]),
                   kMaColours[k]);
        if (line.lastBar >= 0) {
            // The label shows the value at the line's last bar, passed through KRmb and NowRmb
            // with the bars' decimals.
            Label1s[k].Caption =
                maLabelText(N, numbers[line.lastBar], KRmb, NowRmb, m_read.decimals);
            autoSize(Label1s[k]);
        }
    }
    // The first average's label has a fixed width, which a price in RMB outgrows.
    Label1s[0].Width = charts::roomFor(
        kMaLabelWidth, platform::textWidthTwips(Label1s[0].Font, Label1s[0].Caption));
    placeAverageRow();
    // The read-outs a redraw leaves up (crosshair mode) meet the new labels.
    coverWholeOrNone(Labelx, H);
    coverWholeOrNone(Labely, H);
    QString none;
    // An empty text is passed, leaving ShowCaptionTexts to work from m_lastCaption.
    ShowCaption(none);
    // The mouse is ignored until this first complete paint sets m_dataReady.
    m_dataReady = true;
    // The crosshair is placed again at the last pointer position so that it follows the new
    // layout.
    retakeCross(true);
}

void Kline::setNowcaption(const QString& text) {
    // This is a copy because ShowCaption takes a non-const reference.
    QString t = text;
    ShowCaption(t);
}

void Kline::ShowCaption(QString& Text) {
    // When ShowCaptionTexts gives nothing, the read-outs and layout are left unchanged.
    const std::optional<KCaption> c =
        ShowCaptionTexts(Text, m_lastCaption, KRmb, NowRmb, m_read.decimals);
    if (!c)
        return;
    cKai.Caption = c->kai;
    cMax.Caption = c->max;
    cMin.Caption = c->min;
    cShou.Caption = c->shou;
    cZD.Caption = c->zd;
    for (ChartLabel* l : {&cKai, &cMax, &cMin, &cShou, &cZD})
        autoSize(*l);
    placeHeadRow();
    overlayChanged();
}

// A read-out wider than its margin takes the room it needs, inside the chart.
void Kline::fitCrossLabels(double W) {
    // When Labely grows wider than the right margin, keepInside moves it left so that it stays
    // within 0 to W.
    Labelx.Width = charts::roomFor(kKMarginLeft, platform::textWidthTwips(Labelx.Font, Labelx.Caption));
    Labely.Width = charts::roomFor(kKMarginRight, platform::textWidthTwips(Labely.Font, Labely.Caption));
    Labely.Left = charts::keepInside(W - kKMarginRight, Labely.Width, 0, W);
}

// A read-out near the plot's top stays under the head row's texts where it would reach them,
// as the right one does in a narrow chart whose head row runs to the edge.
void Kline::keepOffHeadRow(ChartLabel& box) const {
    double bottom = 0;
    // Any visible head-row label that overlaps the box horizontally pushes the box down below that
    // label's bottom; the box never moves up.
    for (const ChartLabel* l : {&Label5, &Label6, &cKai, &cMax, &cMin, &cShou, &cZD, &Label1s[5], &Label1s[6],
                                &Label1s[7], &Label1s[8], &Label1s[9]})
        if (l->Visible && l->Left < box.Left + box.Width && l->Left + l->Width > box.Left)
            bottom = std::max(bottom, l->Top + l->Height);
    box.Top = std::max(box.Top, bottom);
}

// A price read-out at a price label's height would cover half of the label, and the half that
// peeks out above or below reads as part of the read-out: its back takes in the whole label.
void Kline::coverWholeOrNone(ChartLabel& readout, double H) const {
    // This collects the vertical spans of recorded texts that overlap the read-out horizontally,
    // so readoutBack can widen the back over whole texts.
    std::vector<charts::LabelSpan> beside;
    for (const charts::TwipRect& r : m_textBoxes)
        if (r.x1 < readout.Left + readout.Width && r.x2 > readout.Left)
            beside.push_back({r.y1, r.y2});
    const charts::ReadoutBack back = charts::readoutBack(readout.Top, readout.Height, H, beside);
    readout.BackAbove = back.above;
    readout.BackBelow = back.below;
}

void Kline::Unkform() { platform::unload<KlineForms>(); }

void Kline::tracking(bool down, int button, double x, double y) {
    // Tracking runs only after data is painted, and only with the left button unless crosshair
    // mode is on.
    if (!((button == 1 || m_crossOn) && m_dataReady))
        return;
    const double W = m_surface->ScaleWidth();
    const double H = m_surface->ScaleHeight();
    const bool insideWidth = x > kKMarginLeft && x < W - kKMarginRight;
    // A press above or below the plot has no price: the read-out of an earlier press would stand
    // there with a figure that is not this one's.
    if (down && insideWidth && !(y > kKMarginTop && y < H - kKMarginBottom))
        m_priceValid = false;
    // The data window is filled on moves only, not on a press.
    placeCross(x, y, !down);
    // A press beside the plot shows nothing.
    if (down && insideWidth)
        m_held = true;
    if (m_held || m_crossOn)
        showCross();
    overlayChanged();
}

void Kline::placeCross(double x, double y, bool fillDataWindow) {
    m_pointer = {x, y};
    const double W = m_surface->ScaleWidth();
    const double H = m_surface->ScaleHeight();
    const int decimals = m_read.decimals;
    // The price half is updated only when y is inside the plot vertically; otherwise Linex and
    // Labelx keep their last place, and m_priceValid keeps its value.
    if (y > kKMarginTop && y < H - kKMarginBottom) {
        Linex = {630, y, W - 120, y, Linex.Visible};
        Labelx.Caption = priceAtY(m_layout, y, decimals);
        Labelx.Left = 0;
        // Both stay above the date strip, off its month numbers.
        Labelx.Top = std::min(y - Labelx.Height / 2, H - 210 - Labelx.Height);
        // The right read-out is the left price times NowRmb, rounded to the bars' decimals.
        Labely.Caption = FigureText(static_cast<float>(platform::Round(
                                        platform::Val(Labelx.Caption) * NowRmb, decimals)),
                                    decimals);
        Labely.Top = std::min(y - Labely.Height / 2, H - 210 - Labely.Height);
        fitCrossLabels(W);
        keepOffHeadRow(Labely);
        coverWholeOrNone(Labelx, H);
        coverWholeOrNone(Labely, H);
        m_priceValid = true;
    }
    // The time half needs x inside the plot horizontally; beside it, the vertical line and the bar
    // read-out are left as they were.
    if (!(x > kKMarginLeft && x < W - kKMarginRight))
        return;
    Liney = {x, 280, x, H - 210, Liney.Visible};
    m_lineyValid = true;
    // Past the newest candle, or over an unfilled bucket, the read-out shows the nearest bar.
    const int bar = nearestBar(m_bars, curBarFromX(x, m_layout.slotWidth), m_read.lastReal);
    m_barValid = bar >= 0;
    if (m_barValid) {
        m_curBar = bar;
        // The fields are kept for the data window; the bar read-out shows the first one.
        m_barFields = m_bars[bar].split(u',');
        Labelb.Caption = m_barFields[0];
    }
    // The data window is filled only when it is loaded and showing; isLoaded is checked before
    // Klineforms() is called.
    if (fillDataWindow && platform::isLoaded<KlineForms>() && !Klineforms().isHidden()) {
        if (m_barValid)
            Klineforms().showValues(dataWindowValues(m_barFields, decimals));
        else
            Klineforms().clearValues();
    }
    Labelb.Top = H - 180;
    // In the date strip at both ends, clear of the price labels beside it, and over whole
    // month numbers, never half of one.
    autoSize(Labelb);
    const auto [left, width] = boxCoveringWhole(x - Labelb.Width / 2, Labelb.Width, m_tickSpans, kKMarginLeft, W);
    Labelb.Left = left;
    Labelb.Width = width;
}

void Kline::showCross() {
    // Labely shows only in crosshair mode, so a drag with the button held shows just the left
    // price.
    Linex.Visible = Labelx.Visible = m_priceValid;
    Labely.Visible = m_crossOn && m_priceValid;
    Liney.Visible = m_lineyValid;
    Labelb.Visible = m_barValid;
}

void Kline::retakeCross(bool fillDataWindow) {
    // The flags are cleared first; on the early return showCross is not called, so the visibility
    // already set stays.
    m_priceValid = m_lineyValid = m_barValid = false;
    if (!(m_held || m_crossOn) || !m_dataReady)
        return;
    placeCross(m_pointer.x(), m_pointer.y(), fillDataWindow);
    showCross();
}

namespace {

// The arguments of the mouse events: 16-bit button and shift, single-precision twips.
struct MouseArgs {
    int16_t button, shift;
    float x, y;
};
// The signals carry 16-bit button and shift values and single-precision coordinates, so the twips
// lose precision beyond what a float holds.
MouseArgs mouseArgs(int button, int shift, double x, double y) {
    return {static_cast<int16_t>(button), static_cast<int16_t>(shift), static_cast<float>(x),
            static_cast<float>(y)};
}

} // namespace

void Kline::mouseDownTw(int button, int shift, double x, double y) {
    const MouseArgs a = mouseArgs(button, shift, x, y);
    emit MouseDown(a.button, a.shift, a.x, a.y);
    tracking(true, button, x, y);
}

void Kline::mouseMoveTw(int button, int shift, double x, double y) {
    const MouseArgs a = mouseArgs(button, shift, x, y);
    emit MouseMove(a.button, a.shift, a.x, a.y);
    tracking(false, button, x, y);
}

void Kline::mouseUpTw(int button, int shift, double x, double y) {
    const MouseArgs a = mouseArgs(button, shift, x, y);
    emit MouseUp(a.button, a.shift, a.x, a.y);
    // A release ends the drag; in crosshair mode the crosshair stays up.
    m_held = false;
    if (m_crossOn)
        return;
    Linex.Visible = Liney.Visible = Labelx.Visible = Labely.Visible = Labelb.Visible = false;
    overlayChanged();
}

void Kline::click() { emit Click(); }

void Kline::dblClick() {
    emit DblClick();
    // A double click toggles crosshair mode, which opens or unloads the data window.
    m_crossOn = !m_crossOn;
    if (m_crossOn) {
        KlineForms& f = Klineforms();
        f.hide();
        f.setWindowTitle(Label5.Caption + u' ' + Label6.Caption);
        // The window is placed from the control's global rectangle, its own frame size, the work
        // area and the bottom of the averages' row in pixels: with a top of 315 and a height of
        // 240, 555 twips at 15 per pixel gives 37.
        f.move(dataWindowPlace(QRect(mapToGlobal(QPoint(0, 0)), size()), f.frameGeometry().size(),
                               platform::workAreaOf(screen()),
                               static_cast<int>(std::ceil((Label1s[0].Top + Label1s[0].Height) /
                                                          TwipsY))));
        f.showForm(window());
        // The read-outs come up with what the chart shows at the pointer, or not at all; the new
        // data window waits for the mouse.
        retakeCross(false);
    } else {
        // Leaving crosshair mode unloads the window and hides every crosshair part.
        platform::unload<KlineForms>();
        Linex.Visible = Liney.Visible = Labelx.Visible = Labely.Visible = Labelb.Visible = false;
    }
    overlayChanged();
}

void Kline::keyDownVk(int keyCode, int shift) {
    // The callback sees each key before klineKeyAction maps it to PressJian or PressJia.
    if (onKeyDown)
        onKeyDown(keyCode, shift);
    switch (klineKeyAction(keyCode)) {
    case KlineKey::Jian: emit PressJian(); break;
    case KlineKey::Jia: emit PressJia(); break;
    case KlineKey::None: break;
    }
}

void Kline::keyPressAscii(int keyAscii) { emit KeyPress(static_cast<int16_t>(keyAscii)); }

void Kline::keyUpVk(int keyCode, int shift) {
    emit KeyUp(static_cast<int16_t>(keyCode), static_cast<int16_t>(shift));
}

void Kline::clickLabel1s(int index) {
    // Only the five averages' labels toggle; a hit on a head label (index 5 to 9) is ignored.
    if (index < 0 || index > 4)
        return;
    m_maHidden[index] = !m_maHidden[index];
    redraw();
}

// The first visible label in index order wins; the right and bottom edges are outside the label.
int Kline::label1sAt(double x, double y) const {
    for (int i = 0; i < 10; ++i) {
        const ChartLabel& l = Label1s[i];
        if (l.Visible && x >= l.Left && x < l.Left + l.Width && y >= l.Top && y < l.Top + l.Height)
            return i;
    }
    return -1;
}

QRegion Kline::overlayRegion() const {
    const int b = border();
    const int tx = TwipsX;
    const int ty = TwipsY;
    // The mask always keeps the border ring, so the edge stays visible in the transparent style.
    QRegion region = QRegion(rect()) - QRegion(clientRect());
    for (const ChartLine* line : {&Linex, &Liney})
        if (line->Visible)
            region += QRect(QPoint(px(line->X1, tx), px(line->Y1, ty)),
                            QPoint(px(line->X2, tx), px(line->Y2, ty)))
                          .normalized()
                          .translated(b, b);
    const auto add = [&](const ChartLabel& l) {
        if (l.Visible)
            region += QRect(QPoint(px(l.Left, tx), px(l.Top - l.BackAbove, ty)),
                            QPoint(px(l.Left + l.Width, tx) - 1,
                                   px(l.Top + l.Height + l.BackBelow, ty) - 1))
                          .translated(b, b);
    };
    for (const ChartLabel* l : {&Label5, &Label6, &cKai, &cMax, &cMin, &cShou, &cZD, &Labelx,
                                &Labely, &Labelb})
        add(*l);
    for (const ChartLabel& l : Label1s)
        add(l);
    return region;
}

void Kline::overlayChanged() {
    // Only the transparent style needs a mask; the other styles clear it so the whole widget
    // paints and takes the mouse.
    if (m_backStyle == kBackStyleTransparent)
        setMask(overlayRegion());
    else
        clearMask();
    update();
}

void Kline::drawOverlay(QImage& image) const {
    const int b = border();
    const int tx = TwipsX;
    const int ty = TwipsY;
    for (const ChartLine* line : {&Linex, &Liney})
        if (line->Visible)
            platform::gdi::drawLine(image, px(line->X1, tx) + b, px(line->Y1, ty) + b,
                                    px(line->X2, tx) + b, px(line->Y2, ty) + b, kWhite);
    // The averages' labels stand inside the plot: on a plate of the chart's back, so no grid
    // line, candle or average runs through their figures.
    const auto plated = [&](const ChartLabel& l) {
        // A label counts as one of the averages' labels by its address among the first five
        // Label1s, and is plated only in the opaque style.
        return m_backStyle == kBackStyleOpaque &&
               std::any_of(Label1s.begin(), Label1s.begin() + 5, [&l](const ChartLabel& m) { return &m == &l; });
    };
    const auto draw = [&](const ChartLabel& l) {
        if (!l.Visible)
            return;
        const platform::gdi::Rect rect{px(l.Left, tx) + b, px(l.Top, ty) + b,
                                       px(l.Left + l.Width, tx) + b, px(l.Top + l.Height, ty) + b};
        // An opaque read-out's back reaches BackAbove and BackBelow past its text, so it covers
        // whole neighbouring labels.
        if (l.Opaque)
            platform::gdi::fillRect(image,
                                    {rect.left, px(l.Top - l.BackAbove, ty) + b, rect.right,
                                     px(l.Top + l.Height + l.BackBelow, ty) + b},
                                    l.BackColor);
        else if (plated(l))
            platform::gdi::fillRect(image, rect, m_surface->BackColor);
        platform::gdi::drawText(image, l.Caption, rect,
                                platform::gdi::DT_SINGLELINE | platform::gdi::DT_VCENTER |
                                    platform::gdi::DT_NOPREFIX | platform::gdi::DT_LEFT,
                                l.Font, l.ForeColor);
    };
    // The crosshair read-outs are drawn last, so they lie over the head row and the averages'
    // labels.
    for (const ChartLabel* l : {&Label5, &Label6, &cKai, &cMax, &cMin, &cShou, &cZD})
        draw(*l);
    for (const ChartLabel& l : Label1s)
        draw(l);
    for (const ChartLabel* l : {&Labelx, &Labely, &Labelb})
        draw(*l);
}

// The image is built anew for each paint from the surface picture and the overlay.
QImage Kline::frame() {
    syncSize();
    const QRect client = clientRect();
    const int b = border();
    QImage image;
    if (m_backStyle == kBackStyleTransparent) {
        // Only the labels, the crosshair and the edge show; the rest is what lies beneath.
        image = QImage(platform::gdi::boundedSurfaceSize(width(), height()).expandedTo(QSize(1, 1)),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        QImage picture = m_surface->picture();
        // A missing picture, or one of the wrong size, is replaced by a plain back-coloured image
        // until the next redraw.
        if (picture.isNull() || picture.size() != platform::gdi::boundedSurfaceSize(client.width(), client.height()))
            picture = platform::gdi::makeSurface(std::max(client.width(), 1),
                                                 std::max(client.height(), 1),
                                                 m_surface->BackColor);
        if (b == 0) {
            image = picture;
        } else {
            image = platform::gdi::makeSurface(std::max(width(), 1), std::max(height(), 1),
                                               m_surface->BackColor);
            QPainter painter(&image);
            painter.drawImage(b, b, picture);
        }
    }
    drawOverlay(image);
    if (b > 0)
        platform::gdi::drawEdge(image, {0, 0, width(), height()}, platform::gdi::EDGE_SUNKEN,
                                platform::gdi::BF_RECT);
    return image;
}

void Kline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, frame());
}

void Kline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncSize();
    // A resize refits both label rows and redraws, since syncSize has just resized and so emptied
    // the surface.
    placeHeadRow();
    redraw();
}

void Kline::mousePressEvent(QMouseEvent* event) {
    const int button = platform::mouseButtons(event->button());
    // mouseButtons gives 0 for a button it does not map, and such presses are ignored.
    if (button == 0)
        return;
    const QPointF at = twipsAt(event->position());
    const double x = at.x();
    const double y = at.y();
    // The first button pressed decides who has the mouse until all are released.
    if (event->buttons() == event->button()) {
        m_labelPressed = label1sAt(x, y) >= 0;
        m_endsDblClick = false;
    }
    if (m_labelPressed) {
        // A press that began on a label goes no further than this: only the left button toggles a
        // label, and MouseDown is never raised.
        if (const int hit = label1sAt(x, y); hit >= 0 && button == 1)
            clickLabel1s(hit);
        return;
    }
    mouseDownTw(button, platform::shiftMask(event->modifiers()), x, y);
}

void Kline::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = twipsAt(event->position());
    const double x = at.x();
    const double y = at.y();
    // The cursor becomes a pointing hand over any visible Label1s label.
    setCursor(label1sAt(x, y) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    mouseMoveTw(platform::mouseButtons(event->buttons()), platform::shiftMask(event->modifiers()),
                x, y);
}

void Kline::mouseReleaseEvent(QMouseEvent* event) {
    const int button = platform::mouseButtons(event->button());
    const bool labels = m_labelPressed;
    // The flags are read before they are cleared, and they are cleared only once every button is
    // up.
    const bool endsDblClick = m_endsDblClick;
    if (event->buttons() == Qt::NoButton)
        m_labelPressed = m_endsDblClick = false;
    if (button == 0 || labels)
        return;
    const QPointF at = twipsAt(event->position());
    mouseUpTw(button, platform::shiftMask(event->modifiers()), at.x(), at.y());
    // Click is raised only when the release lands inside the widget and does not end a double
    // click.
    if (!endsDblClick && rect().contains(event->position().toPoint()))
        click();
}

// The second press of a double click comes here instead of to mousePressEvent: it raises
// DblClick, not MouseDown.
void Kline::mouseDoubleClickEvent(QMouseEvent* event) {
    if (platform::mouseButtons(event->button()) == 0)
        return;
    const QPointF at = twipsAt(event->position());
    m_labelPressed = label1sAt(at.x(), at.y()) >= 0;
    // m_endsDblClick keeps the release that follows from also raising Click.
    m_endsDblClick = !m_labelPressed;
    if (m_labelPressed)
        return;
    dblClick();
}

void Kline::keyPressEvent(QKeyEvent* event) {
    keyDownVk(platform::virtualKey(*event), platform::shiftMask(event->modifiers()));
    // A key with no character, where keyAscii gives 0, raises no KeyPress.
    if (const int16_t ascii = platform::keyAscii(*event); ascii != 0)
        keyPressAscii(ascii);
}

// Held keys repeat the key press; the release comes once, when the key is let go.
void Kline::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())
        return;
    keyUpVk(platform::virtualKey(*event), platform::shiftMask(event->modifiers()));
}

bool Kline::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = twipsAt(help->pos());
        if (isEnabled() && label1sAt(at.x(), at.y()) >= 0)
            QToolTip::showText(help->globalPos(), kLabelTip, this);
        else
            QToolTip::hideText();
        // The tooltip event counts as handled in both cases, so the base widget shows no tooltip
        // of its own.
        return true;
    }
    return QWidget::event(event);
}

KlineForms::KlineForms() : platform::Form(Qt::Tool) {
    // The size is taken from design twips: at 15 twips per pixel, 2475 by 1740 gives 165 by 116
    // pixels.
    setFixedSize(2475 / TwipsX, 1740 / TwipsY);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    const QFont font = platform::surfaceFont(QStringLiteral("宋体"), 9, false);
    struct Row {
        int top, caption, value;
        const char16_t* text;
    } rows[] = {{45, 0, 15, u"时间日期："},   {270, 7, 14, u"　　星期："}, {495, 2, 12, u"开盘价格："},
                {720, 3, 11, u"收盘价格："},  {945, 4, 10, u"最高价格："}, {1170, 5, 9, u"最低价格："},
                {1395, 6, 8, u"涨跌幅度："}};
    for (QLabel*& l : klfLabels) {
        l = new QLabel(this);
        l->setFont(font);
        l->hide();
    }
    for (const Row& r : rows) {
        QLabel* c = klfLabels[r.caption];
        c->setText(QString::fromUtf16(r.text));
        // A caption is at least 900 twips wide, or wider if its text needs more, and 15 pixels
        // high.
        c->setGeometry(0, r.top / TwipsY, std::max(900 / TwipsX, c->sizeHint().width()), 15);
        c->show();
        QLabel* v = klfLabels[r.value];
        v->setGeometry(990 / TwipsX, r.top / TwipsY, 100, 15);
        v->show();
    }
}

void KlineForms::showValues(const DataWindowValues& v) {
    const std::pair<int, const std::optional<QString>*> map[] = {
        {15, &v.date}, {14, &v.weekday}, {12, &v.open}, {11, &v.close},
        {10, &v.high}, {9, &v.low},      {8, &v.change}};
    int right = 0;
    // A value that is absent leaves its label's earlier text; the rightmost label edge is tracked
    // for every row.
    for (const auto& [i, value] : map) {
        if (value->has_value()) {
            klfLabels[i]->setText(**value);
            klfLabels[i]->adjustSize();
        }
        right = std::max(right, klfLabels[i]->geometry().right() + 1);
    }
    // A value wider than the design's window (a date with its time, a long price) widens it.
    if (right + 4 > width())
        setFixedWidth(right + 4);
    if (v.change) {
        QPalette pal = klfLabels[8]->palette();
        const OleColor c = v.changeColour;
        // OleColor keeps red in the low byte, then green, then blue: 0x80FF gives red 0xFF, green
        // 0x80 and blue 0.
        pal.setColor(QPalette::WindowText, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        klfLabels[8]->setPalette(pal);
    }
}

void KlineForms::clearValues() {
    // Only the seven value labels are cleared; the captions stay.
    for (int i : {15, 14, 12, 11, 10, 9, 8})
        klfLabels[i]->clear();
}

void KlineForms::keyPressEvent(QKeyEvent* event) {
    // Keys pressed in the data window are passed on to the main window.
    platform::sendKeyToMain(platform::virtualKey(*event), platform::shiftMask(event->modifiers()));
}

KlineForms& Klineforms() { return platform::form<KlineForms>(); }
