#include "charts/chart.h"

#include "charts/labelfit.h"
#include "charts/panetexts.h"

#include "common/figures.h"
#include "common/tradingday.h"
#include "state/quotetables.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/propertybag.h"
#include "platform/screen.h"
#include "platform/surface.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"
#include "widgets/imagelist/balloontip.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using charts::ChartLayout;
using charts::PointSpacing;
using charts::SeriesRule;
using platform::OleColor;
using platform::Surface;

namespace {

constexpr OleColor kBlack = 0x000000;
constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kGrid = platform::rgb(192, 192, 192);
constexpr OleColor kSeparator = platform::rgb(192, 192, 0);
constexpr OleColor kGreyText = 0x80000011;      // the system's grey-text colour
constexpr OleColor kReadoutBack = 0x800000;     // navy behind the axis and time read-outs
constexpr OleColor kMarkerNews = 0xFF0000;      // blue: comments and news
constexpr OleColor kMarkerBroadcast = 0x0000FF; // red: broadcasts
constexpr double kMarkerWidth = 90;
constexpr double kMarkerHeight = 240;
constexpr double kLabelGap = 60;           // least room between two axis labels
constexpr double kMarginPad = 15;          // a pixel between an axis label and the frame
constexpr double kRmbLabelInset = 30;      // the RMB labels start this far into the margin
// The series read-outs keep this much room beside and above or below another text (a digit's
// width beside: "价格:903.86" next to "当前" would read as one line), and stay this far above or
// below the crosshair's line, as the design's lowest one does.
constexpr double kReadoutGapAcross = 90;
constexpr double kReadoutGapDown = 30;
constexpr double kReadoutOffLine = 60;
constexpr int kCreatedMarkers = 144; // members 1 .. 144 beside the design member 0

QString songTi() {
    return QStringLiteral("宋体");
}

// A series or list text split at ","; an empty text is an empty list.
QStringList splitList(const QString& text) {
    return text.isEmpty() ? QStringList{} : text.split(u',');
}

double rounded(double twips) {
    return std::rint(twips);
}

int toPixel(double twips, int perPixel) {
    return static_cast<int>(std::clamp(std::rint(twips / perPixel), -1e6, 1e6));
}

// A saved number converted to its property's type, as the bag's reader converts it.
double storedNumber(const QVariant& value) {
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok) platform::raiseTypeMismatch();
    return d;
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

Chart::Chart(QWidget* parent) : Chart(std::make_unique<platform::ImageSurface>(0, 0), parent) {}

Chart::Chart(std::unique_ptr<platform::Surface> surface, QWidget* parent)
    : QWidget(parent),
      m_surface(surface ? std::move(surface) : std::make_unique<platform::ImageSurface>(0, 0)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setUpChildren();
    m_tip = new BalloonTip(this);
    m_tip->setBalloonFont(QFont(songTi(), 9));
    m_tip->hide();
    m_mnuMain = new QMenu(this);
    m_mnuLegend = m_mnuMain->addAction(QStringLiteral("图例"));
    m_mnuLegend->setCheckable(true); // a click toggles the mark; nothing reads it
}

Chart::~Chart() = default;

void Chart::setUpChildren() {
    const QFont labelFont = platform::surfaceFont(songTi(), 9, false);
    const double lineHeight = platform::lineHeightTwips(labelFont);
    const auto label = [&](double left, double top, double width, double height) {
        ChartLabel l;
        l.Left = left;
        l.Top = top;
        l.Width = width;
        l.Height = height;
        l.Font = labelFont;
        return l;
    };
    const auto seriesReadout = [&](double top, OleColor color) {
        ChartLabel l = label(2475, top, 360, 180);
        l.AutoSize = true;
        l.Opaque = true;
        l.ForeColor = color;
        setCaption(l, QStringLiteral("0.00"));
        return l;
    };
    m_bluelb = seriesReadout(1080, 0xC00000);
    m_redlb = seriesReadout(855, 0x0000FF);
    m_greenlb = seriesReadout(630, 0x00C000);

    const auto axisReadout = [&](double left, double top, bool autoSize) {
        ChartLabel l = label(left, top, 650, lineHeight);
        l.AutoSize = autoSize;
        l.Centred = true;
        l.Opaque = true;
        l.BackColor = kReadoutBack;
        l.ForeColor = kWhite;
        return l;
    };
    m_labelb = axisReadout(2430, 2295, true);
    m_labelx = axisReadout(1620, 1260, false);
    m_labely = axisReadout(3330, 1260, false);

    m_beginfo = label(1575, 1440, 1350, 180);
    m_beginfo.AutoSize = true;
    m_beginfo.Visible = true;
    setCaption(m_beginfo, QStringLiteral("等候装载数据..."));

    ChartLabel marker = label(450, 3240, kMarkerWidth, kMarkerHeight);
    marker.Caption = QStringLiteral("*");
    marker.Font = platform::surfaceFont(QStringLiteral("System"), 10, true);
    m_dl.assign(1, marker);
}

void Chart::setCaption(ChartLabel& label, const QString& caption) const {
    label.Caption = caption;
    if (label.AutoSize) {
        label.Width = platform::textWidthTwips(label.Font, caption);
        label.Height = platform::lineHeightTwips(label.Font);
    }
}

void Chart::syncSize() {
    const QSize size = platform::gdi::boundedSurfaceSize(width(), height());
    if (m_surface->pixelWidth() != size.width() || m_surface->pixelHeight() != size.height())
        m_surface->resize(size.width(), size.height());
}

double Chart::W() const {
    return m_surface->ScaleWidth();
}
double Chart::H() const {
    return m_surface->ScaleHeight();
}

// --- Properties --------------------------------------------------------------------------------

void Chart::setRows(int32_t value) {
    m_rows = value;
    m_chartType = 0;
    emit PropertyChanged(QStringLiteral("Rows"));
}

void Chart::setCols(int32_t value) {
    m_cols = value;
    emit PropertyChanged(QStringLiteral("Cols"));
}

void Chart::setpRows(int32_t value) {
    m_pRows = value;
    emit PropertyChanged(QStringLiteral("pRows"));
}

void Chart::setpCols(int32_t value) {
    m_pCols = value;
    emit PropertyChanged(QStringLiteral("pCols"));
}

void Chart::setMinValue(float value) {
    m_minValue = value;
    emit PropertyChanged(QStringLiteral("MinValue"));
}

void Chart::setMaxValue(float value) {
    m_maxValue = value;
    emit PropertyChanged(QStringLiteral("MaxValue"));
}

QImage Chart::LoadImg() const {
    return m_surface->picture();
}

void Chart::readProperties(const platform::PropertyBag& bag) {
    m_rows = platform::CLng(storedNumber(bag.read(QStringLiteral("Rows"), 0)));
    m_cols = platform::CLng(storedNumber(bag.read(QStringLiteral("Cols"), 0)));
    m_pRows = platform::CLng(storedNumber(bag.read(QStringLiteral("pRows"), 0)));
    m_pCols = platform::CLng(storedNumber(bag.read(QStringLiteral("pCols"), 0)));
    m_minValue = platform::CSng(storedNumber(bag.read(QStringLiteral("MinValue"), 0.0f)));
    m_maxValue = platform::CSng(storedNumber(bag.read(QStringLiteral("MaxValue"), 5.0f)));
}

void Chart::writeProperties(platform::PropertyBag& bag) const {
    bag.write(QStringLiteral("Rows"), m_rows, 0);
    bag.write(QStringLiteral("Cols"), m_cols, 0);
    bag.write(QStringLiteral("pRows"), m_pRows, 0);
    bag.write(QStringLiteral("pCols"), m_pCols, 0);
    bag.write(QStringLiteral("MinValue"), m_minValue, 0.0f);
    bag.write(QStringLiteral("MaxValue"), m_maxValue, 5.0f);
}

QString Chart::Fostrc(float value) const {
    return charts::Fostrc(value, XsJZ);
}

void Chart::setSeries(int k, const QString& text) {
    if (text == m_seriesText[k]) return;
    m_seriesText[k] = text;
    m_seriesSplit[k].reset();
    m_seriesNumbers[k].reset();
    m_segments[k].reset();
}

const std::vector<charts::SeriesSegment>& Chart::segmentsOf(int k, const ChartLayout& l,
                                                           SeriesRule rule, int weekday) {
    SegmentsKey key{l, m_margins, H(), m_minValue, rule, weekday};
    if (!m_segments[k] || !(m_segments[k]->key == key)) {
        m_segments[k] = Segments{key, charts::seriesSegments(seriesNumbers(k), rule, weekday, l,
                                                             m_margins, H(), m_minValue)};
        ++m_segmentsRun;
    }
    return m_segments[k]->segments;
}

std::optional<size_t> Chart::firstUncrossed(const std::vector<charts::TwipRect>& candidates) {
    for (const UncrossedAnswer& a : m_uncrossed)
        if (a.segmentsRun == m_segmentsRun && a.drawn == m_drawnSeries && a.candidates == candidates)
            return a.place;
    charts::DrawnSeries drawn;
    for (int k : m_drawnSeries)
        if (m_segments[k]) drawn.emplace_back(m_segments[k]->segments);
    const std::optional<size_t> place = charts::firstUncrossed(candidates, drawn);
    // A drawing asks about a few boxes; answers of older segments are of no more use.
    std::erase_if(m_uncrossed, [this](const UncrossedAnswer& a) {
        return a.segmentsRun != m_segmentsRun || a.drawn != m_drawnSeries;
    });
    if (m_uncrossed.size() >= 8) m_uncrossed.erase(m_uncrossed.begin());
    m_uncrossed.push_back({m_segmentsRun, m_drawnSeries, candidates, place});
    return place;
}

const charts::SeriesValues& Chart::seriesNumbers(int k) const {
    if (!m_seriesNumbers[k]) m_seriesNumbers[k] = charts::seriesValues(m_seriesText[k]);
    return *m_seriesNumbers[k];
}

const QStringList& Chart::series(int k) const {
    if (!m_seriesSplit[k]) m_seriesSplit[k] = splitList(m_seriesText[k]);
    return *m_seriesSplit[k];
}

// --- Steps the drawings share ------------------------------------------------------------------

void Chart::clearPicture() {
    m_surface->BackColor = kWhite;
    m_surface->Cls();
    m_textBoxes.clear();
    m_drawnSeries.clear();
}

// pRows grows by one with every drawing; the hosts set it again before each one.
int32_t Chart::widenColumns() {
    if (m_pRows < std::numeric_limits<int32_t>::max()) ++m_pRows;
    return m_pRows;
}

ChartLayout Chart::layout(int32_t columns, PointSpacing spacing) const {
    return charts::chartLayout(W(), H(), m_margins, m_rows, columns, m_pCols, m_minValue,
                               m_maxValue, spacing);
}

void Chart::drawFrameAndGrid(const ChartLayout& l, int32_t columns) {
    Surface& s = *m_surface;
    const double bottom = H() - m_margins.Bottom;
    s.Box(m_margins.Left, m_margins.Top, W() - 10 - m_margins.Right, bottom, kBlack);
    for (double x : charts::gridColumnXs(l, m_margins, columns))
        s.Line(x, m_margins.Top, x, bottom, kGrid);
}

// Dotted horizontal grid and the value of every level in the left margin (and, with the RMB
// axis, in RMB in the right margin), each column fitted to its margin: a column that does not fit
// labels fewer levels, never a label outside its margin.
void Chart::drawValueLevels(const ChartLayout& l, bool rmbAxis) {
    Surface& s = *m_surface;
    s.setDrawStyle(platform::vbDot);
    const float span = m_maxValue - m_minValue;
    const float perTwip = span / l.plotHeight;
    if (l.plotHeight != 0 && std::isfinite(perTwip)) m_valuePerTwip = perTwip;
    const double lineHeight = s.TextHeight(QStringLiteral("I"));
    const int32_t levels = charts::boundedDivisions(m_pCols);
    const std::vector<double> values = charts::levelValues(l, levels, m_pCols, m_minValue);
    const charts::TextMeasure measure = [&s](const QString& t) { return s.TextWidth(t); };
    const double leftRoom = m_margins.Left - 2 * kMarginPad;
    const auto fitColumn = [&](const std::vector<double>& column, double room) {
        if (Decimals) {
            const charts::NumberFormat figure = [](double v, int n) { return FigureText(v, n); };
            return charts::fitFigureAxis(column, *Decimals, charts::kMaxLevelDecimals, room,
                                         measure, figure)
                .texts;
        }
        const int d = std::clamp<int>(DecimalCount(XsJZ), 0, charts::kMaxLevelDecimals);
        return charts::fitAxisLabels(column, d, charts::kMaxLevelDecimals, room, measure).texts;
    };
    const double rmbLeft = W() - m_margins.Right + kRmbLabelInset;
    LevelLabelsKey key{values, {}, W(), H(), m_margins, l.rowStep, lineHeight, Decimals, XsJZ,
                       rmbAxis};
    if (rmbAxis) {
        for (int i = 0; i <= levels; ++i)
            key.rmbValues.push_back(
                static_cast<float>(charts::levelValue(l, i, m_pCols, m_minValue) * NowRmb));
    }
    if (!m_levelLabels || !(m_levelLabels->key == key)) {
        LevelLabels fitted;
        fitted.texts = fitColumn(values, leftRoom);
        if (rmbAxis)
            fitted.rmbTexts =
                fitColumn(key.rmbValues, m_margins.Right - kRmbLabelInset - kMarginPad);
        fitted.key = std::move(key);
        m_levelLabels = std::move(fitted);
    }
    LevelLabels& fitted = *m_levelLabels;
    const QStringList& texts = fitted.texts;
    const QStringList& rmbTexts = fitted.rmbTexts;
    // A label is centred on its level, but none reaches below the plot's bottom line: under it
    // run the captions and the time read-out, which would cover the label's lower half, and the
    // label would have to move aside from the first caption. The bottom level's label stands on
    // the line instead; another level so near it is left unlabelled (its label would stand as
    // near the bottom level's line as its own).
    const double lowestTop = H() - m_margins.Bottom - lineHeight;
    const auto labelTop = [&](int i) {
        const double top = charts::levelY(l, m_margins, i) - lineHeight / 2;
        return i == levels ? std::min(top, lowestTop) : top;
    };
    std::vector<charts::LabelSpan> spans;
    for (int i = 0; i <= levels; ++i) {
        const double top = labelTop(i);
        spans.push_back({top, top + lineHeight});
    }
    const auto belowTheLine = [&](QStringList labels) {
        for (int i = 0; i < levels && i < labels.size(); ++i)
            if (labelTop(i) > lowestTop) labels[i].clear();
        return labels;
    };
    if (fitted.shown.empty()) {
        fitted.shown = charts::spacedAxisLabels(spans, belowTheLine(texts), kLabelGap);
        if (rmbAxis) fitted.rmbShown = charts::spacedAxisLabels(spans, belowTheLine(rmbTexts), kLabelGap);
    }
    const std::vector<bool>& shown = fitted.shown;
    const std::vector<bool>& rmbShown = fitted.rmbShown;
    // A label beside a bottom caption keeps a gap from it ("971.75" beside "6" would read as
    // 971.756): it moves left within its margin, or is left out.
    const auto clearOfCaptions = [this](QRectF box, double lo) -> std::optional<QRectF> {
        for (const QRectF& c : m_captionBoxes) {
            if (!c.adjusted(-kLabelGap, 0, kLabelGap, 0).intersects(box)) continue;
            const double left = c.left() - kLabelGap - box.width();
            if (left < lo) return std::nullopt;
            box.moveLeft(std::min(box.left(), left));
        }
        return box;
    };
    const auto print = [&](const QRectF& box, const QString& text) {
        s.CurrentX = box.left();
        s.CurrentY = box.top();
        s.Print(text);
        m_levelBoxes.push_back({box.left(), box.top(), box.right(), box.bottom()});
    };
    m_levelBoxes.clear();
    for (int i = 0; i <= levels; ++i) {
        const double y = charts::levelY(l, m_margins, i);
        if (0 < i && i < m_pCols) s.Line(m_margins.Left, y, W() - m_margins.Right, y, kGrid);
        if (shown[static_cast<size_t>(i)]) {
            const QString& text = texts[i];
            const double width = s.TextWidth(text);
            const QRectF box(m_margins.Left / 2.0 - width / 2, labelTop(i), width, lineHeight);
            if (const auto placed = clearOfCaptions(box, 0)) print(*placed, text);
        }
        if (rmbAxis && rmbShown[static_cast<size_t>(i)]) {
            const QString& rmbText = rmbTexts[i];
            const QRectF rmbBox(rmbLeft, labelTop(i), s.TextWidth(rmbText), lineHeight);
            if (!touchesCaption(rmbBox)) print(rmbBox, rmbText);
        }
    }
    if (rmbAxis) {
        const double y = m_margins.Top - 2 * lineHeight;
        s.CurrentX = 0;
        s.CurrentY = y;
        s.Print(QStringLiteral("(人民币)"));
        s.CurrentX = W() - m_margins.Right + 15;
        s.CurrentY = y;
        s.Print(QStringLiteral("(美元)"));
    }
}

void Chart::printCaptions(const std::vector<Caption>& captions, double y, bool newestKept) {
    Surface& s = *m_surface;
    std::vector<charts::LabelSpan> spans;
    QStringList texts;
    for (const Caption& c : captions) {
        // A caption stands in from the chart's edge rather than lose its last characters (a
        // date of another year is wider than the room its place leaves).
        const double width = s.TextWidth(c.text);
        const double x = charts::keepInside(c.x, width, 0, W());
        spans.push_back({x, x + width});
        texts << c.text;
    }
    const std::vector<bool> shown = newestKept ? charts::spacedLabelsFromLast(spans, texts, kLabelGap)
                                               : charts::spacedEvenLabels(spans, texts, kLabelGap);
    const double height = s.TextHeight(QStringLiteral("I"));
    m_captionBoxes.clear();
    for (size_t i = 0; i < captions.size(); ++i) {
        if (!shown[i]) continue;
        m_captionBoxes.emplace_back(spans[i].start, y, spans[i].end - spans[i].start, height);
        s.CurrentY = y;
        s.CurrentX = spans[i].start;
        s.Print(captions[i].text);
    }
}

bool Chart::touchesCaption(const QRectF& box) const {
    return std::any_of(m_captionBoxes.begin(), m_captionBoxes.end(),
                       [&box](const QRectF& c) { return c.intersects(box); });
}

void Chart::setLineWidth(int width) {
    m_surface->setDrawStyle(platform::vbSolid);
    m_surface->setDrawWidth(width); // a negative width is refused and the pen stays as it was
}

void Chart::drawSegments(int k, const std::vector<charts::SeriesSegment>& segments,
                         OleColor color) {
    m_drawnSeries.push_back(k);
    std::vector<QLineF> lines;
    lines.reserve(segments.size());
    for (const charts::SeriesSegment& seg : segments)
        lines.emplace_back(seg.x1, seg.y1, seg.x2, seg.y2);
    m_surface->Lines(lines, color);
}

void Chart::finishDrawing() {
    m_surface->setDrawWidth(1);
    m_chartDrawn = true;
    // The read-outs a locked or held crosshair leaves up meet the new margins and labels, and
    // keep the width their captions need.
    sizeValueReadouts();
    coverWholeOrNone(m_labelx);
    coverWholeOrNone(m_labely);
    placeMarkers();
    if (!ShowTime) m_labelb.Visible = false;
    update();
}

// Weekday of the current-day series of the instrument "mgold"; 0 when there is none.
int Chart::currentWeekday() const {
    const QString index = ProductIndex(QStringLiteral("mgold"));
    if (index.isEmpty()) return 0;
    const QDate date = ProdSeriesDate[static_cast<size_t>(index.toInt())][0].date();
    return date.isValid() ? date.dayOfWeek() : 0;
}

// --- Drawings ----------------------------------------------------------------------------------

void Chart::DrawNum(const QStringList& LinesArray, const QList<OleColor>& ColorArray,
                    const QStringList& RowCaption, int16_t LineFs, int16_t Dwtypenum) {
    syncSize();
    m_beginfo.Visible = false;
    m_margins = charts::kDrawNumMargins;
    const int32_t columns = widenColumns();
    m_chartType = Dwtypenum;
    Surface& s = *m_surface;
    clearPicture();
    const ChartLayout l = layout(columns, PointSpacing::Widened);
    s.setDrawStyle(platform::vbSolid);
    drawFrameAndGrid(l, columns);
    for (double x : charts::separatorXs(l, m_margins, m_rows))
        s.Line(x, m_margins.Top, x, H() - m_margins.Bottom, kSeparator);

    const double captionY = charts::captionY(H(), m_margins, s.TextHeight(QStringLiteral("I")));
    std::vector<Caption> captions;
    for (int i = 0; i <= charts::boundedDivisions(columns) && i < RowCaption.size(); ++i)
        captions.push_back({charts::columnCaptionX(l, m_margins, i), RowCaption[i]});
    printCaptions(captions, captionY);
    drawValueLevels(l, false);

    setLineWidth(LineFs == 0 ? 2 : LineFs);
    const int weekday = currentWeekday();
    for (int k = 2; k >= 0; --k) {
        setSeries(k, k < LinesArray.size() ? LinesArray[k] : QString());
        if (k < ColorArray.size())
            drawSegments(k, segmentsOf(k, l, SeriesRule::DrawNum, weekday), ColorArray[k]);
    }
    finishDrawing();
}

void Chart::DrawNumLine(const QString& LinesArray, OleColor ColorArray,
                        const QStringList& RowCaption, int16_t LineFs, int16_t Dwtypenum) {
    QString noDates;
    DrawNumLine(LinesArray, ColorArray, RowCaption, LineFs, Dwtypenum, noDates);
}

void Chart::DrawNumLine(const QString& LinesArray, OleColor ColorArray,
                        const QStringList& RowCaption, int16_t LineFs, int16_t Dwtypenum,
                        QString& Bcap) {
    syncSize();
    m_beginfo.Visible = false;
    if (NowRmb == 0) NowRmb = RmbRate;
    m_margins = charts::kDrawNumLineMargins;
    const int32_t columns = widenColumns();
    m_chartType = Dwtypenum;
    setSeries(1, LinesArray);
    Bcap.replace(u'/', u'-');
    if (!Bcap.isEmpty()) m_pointDates = Bcap.split(u',');

    Surface& s = *m_surface;
    clearPicture();
    const ChartLayout l = layout(columns, PointSpacing::Exact);
    s.setDrawStyle(platform::vbSolid);
    drawFrameAndGrid(l, columns);

    const double captionY = charts::captionY(H(), m_margins, s.TextHeight(QStringLiteral("I")));
    const int32_t last = charts::boundedDivisions(columns);
    if (!Bcap.isEmpty()) {
        const int year = platform::pcNow().date().year();
        int j = 0; // a date index that cannot be worked out keeps the one before
        std::vector<Caption> captions;
        for (int i = 1; i <= last + 1; ++i) {
            if (const auto under =
                    charts::dateLabelIndex(l, i, static_cast<int>(m_pointDates.size()) - 1))
                j = *under;
            if (j >= 0 && j < m_pointDates.size())
                captions.push_back({charts::dateLabelX(l, m_margins, i, columns),
                                    charts::dateLabelText(m_pointDates[j], year)});
        }
        printCaptions(captions, captionY, true);
    } else {
        std::vector<Caption> captions;
        for (int i = 0; i <= last; ++i) {
            const double x = charts::columnX(l, m_margins, i);
            s.Line(x, m_margins.Top, x, H() - m_margins.Bottom, kGrid);
            if (i < RowCaption.size())
                captions.push_back(
                    {charts::lineCaptionX(l, m_margins, i, columns, s.TextWidth(RowCaption[i])),
                     RowCaption[i]});
        }
        printCaptions(captions, captionY);
    }
    drawValueLevels(l, false);

    setLineWidth(LineFs == 0 ? 2 : LineFs);
    drawSegments(1, segmentsOf(1, l, SeriesRule::DrawNumLine, 0), ColorArray);
    finishDrawing();
}

void Chart::DrawLine(const QString& LinesArray, OleColor ColorArray, const QStringList& RowCaption,
                     int16_t& LineFs) {
    syncSize();
    m_beginfo.Visible = false;
    if (NowRmb == 0) NowRmb = RmbRate;
    m_margins = charts::kRmbAxisMargins;
    const int32_t columns = widenColumns();
    m_chartType = 2;
    if (LineFs == -1) LineFs = 1;
    Surface& s = *m_surface;
    clearPicture();
    const ChartLayout l = layout(columns, PointSpacing::Widened);
    s.setDrawStyle(platform::vbSolid);
    drawFrameAndGrid(l, columns);

    // Caption i stands at column i - 1: the first caption is left out.
    const double captionY = charts::captionY(H(), m_margins, s.TextHeight(QStringLiteral("I")));
    std::vector<Caption> captions;
    for (int i = 1; i <= charts::boundedDivisions(columns) + 1 && i < RowCaption.size(); ++i)
        captions.push_back({charts::columnCaptionX(l, m_margins, i - 1), RowCaption[i]});
    printCaptions(captions, captionY);
    drawValueLevels(l, true);

    setLineWidth(LineFs == 0 ? 2 : LineFs);
    setSeries(1, LinesArray);
    drawSegments(1, segmentsOf(1, l, SeriesRule::DrawLine, 0), ColorArray);
    finishDrawing();
}

void Chart::DrawGraph(const QStringList& LinesArray, const QList<OleColor>& ColorArray,
                      const QStringList& RowCaption, bool IsNotbold) {
    syncSize();
    m_beginfo.Visible = false;
    if (NowRmb == 0) NowRmb = RmbRate;
    m_margins = charts::kRmbAxisMargins;
    const int32_t columns = widenColumns();
    m_chartType = 1;
    Surface& s = *m_surface;
    clearPicture();
    const ChartLayout l = layout(columns, PointSpacing::Widened);
    s.setDrawStyle(platform::vbSolid);
    drawFrameAndGrid(l, columns);

    const double captionY = charts::captionY(H(), m_margins, s.TextHeight(QStringLiteral("I")));
    std::vector<Caption> captions;
    for (int i = 0; i <= charts::boundedDivisions(columns) && i < RowCaption.size(); ++i)
        captions.push_back({charts::columnCaptionX(l, m_margins, i), RowCaption[i]});
    printCaptions(captions, captionY);
    drawValueLevels(l, true);

    setLineWidth(IsNotbold ? 1 : 2);
    const int weekday = currentWeekday();
    for (int k = 2; k >= 0; --k) {
        setSeries(k, k < LinesArray.size() ? LinesArray[k] : QString());
        if (k < ColorArray.size())
            drawSegments(k, segmentsOf(k, l, SeriesRule::DrawGraph, weekday), ColorArray[k]);
    }
    finishDrawing();
}

// --- Text and legends --------------------------------------------------------------------------

void Chart::Xie(int32_t Xiex, int32_t Xiey, int32_t Xcolor, const QString& Xfont, int32_t Xfontsize,
                const QString& Xfontstr, bool Xbold, float Duiqi, std::optional<OleColor> halo) {
    syncSize();
    Surface& s = *m_surface;
    s.ForeColor = static_cast<OleColor>(Xcolor);
    s.setFontName(Xfont);
    if (!s.setFontSize(Xfontsize))
        throw platform::VbError(380, QStringLiteral("Invalid property value"),
                                QStringLiteral("Chart"));
    if (Xbold) s.setFontBold(true);
    // Measured in the regular weight, as the measuring label has it.
    const double tw =
        platform::textWidthTwips(platform::surfaceFont(Xfont, Xfontsize, false), Xfontstr);
    if (Duiqi == 0) {
        s.CurrentX = Xiex;
        s.CurrentY = Xiey;
    } else if (Duiqi == 1) {
        s.CurrentX = W() / 2 - tw / 2;
        s.CurrentY = Xiex;
    } else if (Duiqi == 2) {
        s.CurrentX = W() - tw - Xiey;
        s.CurrentY = Xiex;
    } else if (Duiqi == 3) {
        s.CurrentX = W() - Xiex - tw;
        s.CurrentY = H() - Xiey;
    }
    if (!Xfontstr.isEmpty())
        m_textBoxes.push_back({s.CurrentX, s.CurrentY,
                               s.CurrentX + std::max(tw, s.TextWidth(Xfontstr)),
                               s.CurrentY + s.TextHeight(Xfontstr)});
    if (halo) s.TextHalo(Xfontstr, *halo);
    s.Print(Xfontstr);
    s.ForeColor = kBlack;
    s.setFontName(songTi());
    s.setFontSize(9);
    s.setFontBold(false);
    update();
}

// The legend stands in the plot's top corner, where the series' high touches the top line: a
// white box would hide that part of the line, so it is the one-entry case of DrawLegend.
void Chart::LineLegend(const QString& LegendArray, OleColor ColorArray, int32_t CuY, int32_t Cux) {
    m_beginfo.Visible = false;
    DrawLegend({LegendArray}, {ColorArray}, CuY, Cux);
}

void Chart::DrawLegend(const QStringList& LegendArray, const QList<OleColor>& ColorArray,
                       int32_t CuY, int32_t Cux) {
    syncSize();
    Surface& s = *m_surface;
    m_legendX = charts::legendX(Cux, W());
    m_legendY = charts::legendY(CuY, H());
    s.CurrentY = m_legendY + 50;
    const double top = rounded(s.CurrentY);
    int32_t w = 0;
    for (const QString& entry : LegendArray) {
        const double tw = s.TextWidth(entry);
        if (tw > w) w = static_cast<int32_t>(rounded(tw));
        s.Print();
    }
    m_legendRight = m_legendX + w + 300;
    const double bottom = s.CurrentY;
    m_legendBottom = bottom + 40;
    // The inside stays uncleared, so the chart shows through: today's line often runs in this
    // corner. Each entry stands on white round its own ink only, so that a line through it does
    // not run through its date and price; the outline is drawn over the white.
    std::vector<int32_t> lineTops;
    s.CurrentY = top;
    for (const QString& entry : LegendArray) {
        lineTops.push_back(static_cast<int32_t>(rounded(s.CurrentY)));
        s.CurrentX = m_legendX + 300;
        s.CurrentY = lineTops.back();
        s.TextHalo(entry, kWhite);
        s.Print();
    }
    s.Box(m_legendX, m_legendY, m_legendRight, bottom + 40, kWhite);
    s.Box(m_legendX, m_legendY, m_legendRight, bottom, kGreyText);
    m_textBoxes.push_back({static_cast<double>(m_legendX), static_cast<double>(m_legendY),
                           static_cast<double>(m_legendRight), m_legendBottom});

    for (qsizetype i = 0; i < LegendArray.size(); ++i) {
        const int32_t y0 = lineTops[static_cast<size_t>(i)];
        // An entry without a colour has no swatch and keeps the colour of the entry before.
        if (i < ColorArray.size()) {
            const charts::TwipRect swatch = charts::legendSwatch(m_legendX, y0);
            s.FilledBox(swatch.x1, swatch.y1, swatch.x2, swatch.y2, ColorArray[i]);
        }
        s.CurrentX = m_legendX + 300;
        s.CurrentY = y0;
        if (i < ColorArray.size()) s.ForeColor = ColorArray[i];
        s.Print(LegendArray[i]);
    }
    s.ForeColor = kBlack;
    update();
}

// --- Resizing ----------------------------------------------------------------------------------

void Chart::Me_Resize() {
    syncSize();
    if (m_beginfo.Visible) {
        m_beginfo.Left = W() / 2 - m_beginfo.Width / 2;
        m_beginfo.Top = H() / 2 - m_beginfo.Height / 2;
    }
    placeMarkers();
    update();
}

// The markers stand on the plot, whose edges move with the size and with the margins each kind
// of drawing sets: news loaded before the first drawing would otherwise keep the places of a
// plot without margins.
void Chart::placeMarkers() {
    if (!ShowChartD) return;
    const size_t count = std::min(m_dl.size(), m_markers.size());
    for (size_t k = 0; k < count; ++k) {
        if (!m_markers[k].used) continue;
        m_dl[k].Visible = DayAxis;
        m_dl[k].Left = charts::markerLeft(W(), m_margins, m_markers[k].slot);
        m_dl[k].Top = charts::markerTop(H(), m_margins, m_dl[k].Height);
    }
    if (!DayAxis && m_tip->Showing()) m_tip->UnShowIng();
}

// --- Crosshair ---------------------------------------------------------------------------------

// The horizontal line and the value read-outs at height Y.
void Chart::placeHorizontal(double Y) {
    m_linex.X1 = m_margins.Left;
    m_linex.Y1 = Y;
    m_linex.X2 = W() - m_margins.Right;
    m_linex.Y2 = Y;
    if (const auto value =
            charts::valueReadout(m_maxValue, m_valuePerTwip, Y, m_margins, Decimals))
        m_labelx.Caption = *value;
    if (const auto rmb = charts::rmbReadout(m_labelx.Caption, NowRmb, Decimals))
        m_labely.Caption = *rmb;
    sizeValueReadouts();
    // Centred on the line, but never below the plot's bottom line, under which the time read-out
    // stands (it would cover the value's lower half), as the value labels keep above it.
    const double lowest = H() - m_margins.Bottom;
    m_labelx.Top = std::min(Y - m_labelx.Height / 2, lowest - m_labelx.Height);
    m_labely.Top = std::min(Y - m_labely.Height / 2, lowest - m_labely.Height);
    coverWholeOrNone(m_labelx);
    coverWholeOrNone(m_labely);
}

// Each value read-out in its margin, as wide as its caption where that is wider (into the plot,
// inside the chart), with a pixel of the box either side of the text so that the white ink does
// not meet the page. Sized wherever a caption or the margins change: a box left at its margin's
// width would cut a five-digit price on both sides.
void Chart::sizeValueReadouts() {
    m_labelx.Width = charts::roomFor(
        m_margins.Left, platform::textWidthTwips(m_labelx.Font, m_labelx.Caption) + 2 * TwipsX);
    m_labelx.Left = charts::keepInside(0, m_labelx.Width, 0, W());
    m_labely.Width = charts::roomFor(
        m_margins.Right, platform::textWidthTwips(m_labely.Font, m_labely.Caption) + 2 * TwipsX);
    m_labely.Left = charts::keepInside(W() - m_margins.Right, m_labely.Width, 0, W());
}

// A value read-out at a value label's height would cover half of the label, and the half that
// peeks out above or below reads as part of the read-out: its back takes in the whole label.
void Chart::coverWholeOrNone(ChartLabel& readout) const {
    const double left = readout.Left;
    const double right = readout.Left + readout.Width;
    std::vector<charts::LabelSpan> beside;
    for (const charts::TwipRect& r : m_levelBoxes)
        if (r.x1 < right && r.x2 > left) beside.push_back({r.y1, r.y2});
    for (const QRectF& c : m_captionBoxes)
        if (c.left() < right && c.right() > left) beside.push_back({c.top(), c.bottom()});
    const charts::ReadoutBack back = charts::readoutBack(readout.Top, readout.Height, H(), beside);
    readout.BackAbove = back.above;
    readout.BackBelow = back.below;
}

// The vertical line at X and the read-outs of the point under it. Moving, the time caption is
// set whatever ShowTime is and the time label only follows while it fits.
void Chart::placeVertical(double X, double Y, bool moving) {
    m_liney.X1 = X;
    m_liney.Y1 = m_margins.Top;
    m_liney.X2 = X;
    m_liney.Y2 = H() - m_margins.Bottom;
    const int i = charts::pointIndexAt(X, W(), m_margins, m_rows);
    if (moving) {
        updateTimeReadout(i, true);
        placeTimeReadout(X, true);
    } else if (ShowTime) {
        updateTimeReadout(i, false);
        placeTimeReadout(X, false);
        m_labelb.Visible = true;
    } else {
        m_labelb.Visible = false;
    }
    updateSeriesReadouts(i, X, Y);
}

// Under the plot, centred on X; moving, it follows only while it fits, else keeps its place. Either
// way it stays whole inside the chart, a pixel of its colour either side of the text (white ink on
// its edge would run into the page), and a caption it would cover in part is covered whole: the
// uncovered part beside or below the box would read as part of the read-out.
void Chart::placeTimeReadout(double X, bool moving) {
    const double top = H() - m_margins.Bottom;
    double width = platform::textWidthTwips(m_labelb.Font, m_labelb.Caption) + 2 * TwipsX;
    const double height = platform::lineHeightTwips(m_labelb.Font);
    double centre = X;
    if (moving && !(X + m_labelb.Width / 2 < W())) { // the box it has, grown for a wider text
        width = std::max(width, m_labelb.Width);
        centre = m_labelb.Left + width / 2;
    }
    std::vector<QRectF> row;
    std::vector<charts::LabelSpan> spans;
    for (const QRectF& c : m_captionBoxes)
        if (c.top() < top + height && c.bottom() > top) {
            row.push_back(c);
            spans.push_back({std::max(c.left(), 0.0), std::min(c.right(), W())});
        }
    // Two pixels apart: on screen an edge may round by one.
    const charts::LabelSpan span = charts::readoutSpan(centre, width, W(), spans, 2.0 * TwipsX);
    m_labelb.Left = span.start;
    m_labelb.Width = std::max(width, span.end - span.start);
    m_labelb.Top = top;
    m_labelb.Height = height;
    for (const QRectF& c : row)
        if (c.left() < span.end && c.right() > span.start)
            m_labelb.Height = std::max(m_labelb.Height, c.bottom() - top);
}

void Chart::updateTimeReadout(int i, bool moving) {
    const bool slotIndex =
        i >= std::numeric_limits<int16_t>::min() && i <= std::numeric_limits<int16_t>::max();
    const auto slot = static_cast<int16_t>(i);
    std::optional<QString> caption;
    if (moving && IsTd) {
        if (slotIndex) caption = MDtoTDGet(slot);
    } else if (Is720) {
        if (slotIndex) caption = MDtoGet(slot);
    } else if (IsTd) {
        if (slotIndex) caption = MDtoTDGet(slot);
    } else if (Is240) {
        if (slotIndex) caption = MStoGet(slot);
    } else if (ShowRarr) {
        if (i >= 0 && i < m_pointDates.size()) caption = m_pointDates[i];
        if (i >= 0 && i < series(1).size()) {
            if (const auto price = charts::priceReadout(series(1)[i], Decimals.value_or(2)))
                setCaption(m_redlb, *price);
        }
    } else if (slotIndex) {
        caption = DtoGet(slot);
    }
    if (caption) setCaption(m_labelb, *caption);
}

// The series read-outs beside the cursor, above it by the design (the lowest 250 twips above).
// They stay inside the plot and stand clear of every text on the chart (the host's titles,
// information lines and legends, the news markers, a value read-out reaching into the plot): a
// read-out over part of a text would read as one with the rest of it ("价格:903.86 1 涨幅").
// Where the design's place is taken they move to the nearest free one, down past what they would
// cover, or below the cursor when there is no room above it.
void Chart::updateSeriesReadouts(int i, double X, double Y) {
    struct Row {
        ChartLabel* label;
        int series;
        double offset;
    };
    std::vector<Row> rows;
    double wanted = 0;
    switch (m_chartType) {
    case 1:
        rows = {{&m_greenlb, 0, 0}, {&m_redlb, 1, 200}, {&m_bluelb, 2, 400}};
        wanted = Y - 650;
        break;
    case 2:
        rows = {{&m_redlb, 1, 0}};
        wanted = Y - 450;
        break;
    case 3:
        m_redlb.Visible = true;
        return;
    default:
        return;
    }
    const double left = charts::seriesReadoutLeft(W(), X, m_margins);
    // Right of the value read-out in the left margin, which may reach into the plot, and a pixel
    // inside the frame, whose right line is drawn 10 twips inside the right margin.
    const double lo = std::max<double>(m_margins.Left, m_labelx.Left + m_labelx.Width) + TwipsX;
    const double hi = W() - 10 - m_margins.Right - TwipsX;
    std::vector<charts::StackedReadout> stack;
    double height = 0;
    for (const Row& r : rows) {
        ChartLabel& label = *r.label;
        const QStringList& elements = series(r.series);
        if (i >= 0 && i < elements.size()) {
            if (const auto price = charts::priceReadout(elements[i], Decimals.value_or(2)))
                setCaption(label, *price);
        }
        // On a narrow chart the place beside the cursor may lie past an edge: in from it.
        label.Left = charts::keepInside(left, label.Width, lo, hi);
        height = std::max(height, label.Height);
        stack.push_back({label.Left, label.Left + label.Width, r.offset});
    }
    std::vector<charts::TwipRect> texts = m_textBoxes;
    for (const ChartLabel& marker : m_dl)
        if (marker.Visible)
            texts.push_back(
                {marker.Left, marker.Top, marker.Left + marker.Width, marker.Top + marker.Height});
    if (m_margins.Right > 300 && m_labely.Left < hi) // a wide RMB read-out reaching into the plot
        texts.push_back({m_labely.Left, m_labely.Top - m_labely.BackAbove,
                         m_labely.Left + m_labely.Width,
                         m_labely.Top + m_labely.Height + m_labely.BackBelow});
    const double line = m_linex.Y1;
    const std::optional<double> top = charts::readoutStackTop(
        wanted, stack, height, m_margins.Top + TwipsY, H() - m_margins.Bottom - TwipsY,
        {line - kReadoutOffLine, line + kReadoutOffLine}, texts, kReadoutGapAcross,
        kReadoutGapDown);
    // A plot with no room for them clear of the texts shows none rather than cover one.
    for (const Row& r : rows) {
        r.label->Top = top.value_or(r.label->Top - r.offset) + r.offset;
        r.label->Visible = top.has_value();
    }
}

void Chart::showCrosshair() {
    m_liney.Visible = true;
    m_linex.Visible = true;
    m_labelx.Visible = true;
    if (m_margins.Right > 300) // the narrow right margins have no room for the RMB read-out
        m_labely.Visible = true;
}

void Chart::chartMouseDown(int16_t Button, int16_t Shift, float X, float Y) {
    emit MouseDown(Button, Shift, X, Y);
    if (Button != 1 || !m_chartDrawn || !charts::insidePlot(X, Y, W(), H(), m_margins)) return;
    placeHorizontal(Y);
    placeVertical(X, Y, false);
    showCrosshair();
    update();
}

void Chart::chartMouseMove(int16_t Button, int16_t Shift, float X, float Y) {
    emit MouseMove(Button, Shift, X, Y);
    if (m_tip->Showing()) m_tip->UnShowIng();
    if (!(Button == 1 || m_crossLocked) || !m_chartDrawn) return;
    if (charts::insidePlotRows(Y, H(), m_margins)) placeHorizontal(Y);
    if (charts::insidePlotColumns(X, W(), m_margins)) placeVertical(X, Y, true);
    update();
}

void Chart::chartMouseUp(int16_t Button, int16_t Shift, float X, float Y) {
    emit MouseUp(Button, Shift, X, Y);
    if (m_crossLocked) return;
    for (ChartLine* line : {&m_liney, &m_linex})
        line->Visible = false;
    for (ChartLabel* label : {&m_labelx, &m_labely, &m_labelb, &m_greenlb, &m_bluelb, &m_redlb})
        label->Visible = false;
    update();
}

void Chart::chartDblClick() {
    if (!m_chartDrawn) return;
    m_crossLocked = !m_crossLocked;
    if (m_crossLocked) {
        showCrosshair();
        if (ShowTime) m_labelb.Visible = true;
    }
    update();
}

// --- News markers ------------------------------------------------------------------------------

bool Chart::markerExists(int k) const {
    return k >= 0 && static_cast<size_t>(k) < m_dl.size() &&
           static_cast<size_t>(k) < m_markers.size();
}

bool Chart::MarkerUsed(int k) const {
    return markerExists(k) && m_markers[static_cast<size_t>(k)].used;
}

int16_t Chart::MarkerType(int k) const {
    return markerExists(k) ? m_markers[static_cast<size_t>(k)].type : 0;
}

QString Chart::MarkerText(int k) const {
    return markerExists(k) ? m_markers[static_cast<size_t>(k)].text : QString();
}

void Chart::DoTheD(const QString& InDtitle, const QString& InDurl, int16_t InDtype,
                   const QDateTime& IndTime) {
    syncSize();
    if (m_dl.size() < 2) {
        ChartLabel member = m_dl.front();
        member.Visible = false;
        m_dl.resize(1 + kCreatedMarkers, member);
        m_markers.assign(charts::kMarkerSlots, MarkerState{});
        ShowChartD = true;
    }
    const int16_t s = TtoGetd(IndTime);
    if (!markerExists(s)) // an item before 06:00 has no slot
        return;
    MarkerState& marker = m_markers[static_cast<size_t>(s)];
    marker.slot = s;
    if (marker.used) // the first item of a slot keeps it
        return;
    ChartLabel& label = m_dl[static_cast<size_t>(s)];
    label.Visible = DayAxis;
    marker.text = platform::generalDateText(IndTime) + QStringLiteral("\r\n") + InDtitle;
    label.Tag = InDurl;
    marker.type = InDtype;
    label.ForeColor = InDtype != 0 ? kMarkerNews : kMarkerBroadcast;
    label.Left = charts::markerLeft(W(), m_margins, s);
    label.Top = charts::markerTop(H(), m_margins, label.Height);
    marker.used = true;
    update();
}

// Besides removing the created members, the slots are forgotten and a press in progress ends,
// so that nothing later reaches for a marker that is gone.
void Chart::ClearD() {
    m_dl.front().Visible = false;
    if (m_dl.size() > 1) m_dl.resize(1);
    m_markers.clear();
    m_markerPressed = false;
    if (m_capture >= 0) m_capture = kNoCapture;
    update();
}

int Chart::markerAt(double X, double Y) const {
    for (int k = static_cast<int>(m_dl.size()) - 1; k >= 0; --k) {
        const ChartLabel& l = m_dl[static_cast<size_t>(k)];
        if (l.Visible && X >= l.Left && X < l.Left + l.Width && Y >= l.Top && Y < l.Top + l.Height)
            return k;
    }
    return -1;
}

void Chart::markerMouseMove(int k, int16_t, int16_t, float X, float Y) {
    if (!markerExists(k) || m_markerPressed) return;
    const QString index = QString::number(k);
    if (m_tip->Tag() == index && m_tip->Showing()) return;
    m_tip->UnShowIng();
    const MarkerState& marker = m_markers[static_cast<size_t>(k)];
    m_tip->setTipText(marker.text);
    if (const auto title = charts::markerTitle(marker.type, marker.text))
        m_tip->setTitleText(*title);
    m_tip->setTag(index);
    const ChartLabel& label = m_dl[static_cast<size_t>(k)];
    const QPoint screen =
        mapToGlobal(QPoint(toPixel(label.Left + X, TwipsX), toPixel(label.Top + Y, TwipsY)));
    m_tip->ShowTip(static_cast<float>(screen.x()), static_cast<float>(screen.y()));
}

void Chart::markerMouseDown(int k, int16_t, int16_t, float, float) {
    if (!markerExists(k)) return;
    m_markerPressed = true;
    int32_t id = 0; // an id that is no 32-bit number is passed as 0
    try {
        id = platform::CLng(platform::CDbl(m_dl[static_cast<size_t>(k)].Tag));
    } catch (const platform::VbError&) {
    }
    const MarkerState marker = m_markers[static_cast<size_t>(k)];
    emit ClickIt(marker.type, id, charts::markerItemTitle(marker.text));
    m_tip->UnShowIng();
}

void Chart::markerMouseUp(int, int16_t, int16_t, float, float) {
    m_tip->UnShowIng();
    m_markerPressed = false;
}

// --- Screen ------------------------------------------------------------------------------------

QImage Chart::frame() {
    syncSize();
    QImage image = m_surface->picture();
    if (image.isNull() || image.size() != platform::gdi::boundedSurfaceSize(width(), height()))
        image = platform::gdi::makeSurface(width(), height(), kWhite);
    for (const ChartLine* line : {&m_linex, &m_liney}) {
        if (line->Visible)
            platform::gdi::drawLine(image, toPixel(line->X1, TwipsX), toPixel(line->Y1, TwipsY),
                                    toPixel(line->X2, TwipsX), toPixel(line->Y2, TwipsY), kBlack);
    }
    const auto drawLabel = [&image](const ChartLabel& l) {
        if (!l.Visible) return;
        platform::gdi::Rect rect{toPixel(l.Left, TwipsX), toPixel(l.Top, TwipsY),
                                 toPixel(l.Left + l.Width, TwipsX),
                                 toPixel(l.Top + l.Height, TwipsY)};
        // Both edges rounding the same half pixel apart would take a pixel off a box as wide
        // as its text.
        rect.right = std::max(rect.right, rect.left + static_cast<int>(std::ceil(
                                                          l.Width / TwipsX - 1e-9)));
        if (l.Opaque) {
            platform::gdi::Rect back = rect;
            back.top = toPixel(l.Top - l.BackAbove, TwipsY);
            back.bottom = toPixel(l.Top + l.Height + l.BackBelow, TwipsY);
            platform::gdi::fillRect(image, back, l.BackColor);
        }
        int format =
            platform::gdi::DT_SINGLELINE | platform::gdi::DT_VCENTER | platform::gdi::DT_NOPREFIX;
        format |= l.Centred ? platform::gdi::DT_CENTER : platform::gdi::DT_LEFT;
        if (l.AutoSize) format |= platform::gdi::DT_NOCLIP;
        platform::gdi::drawText(image, l.Caption, rect, format, l.Font, l.ForeColor);
    };
    for (const ChartLabel* label :
         {&m_beginfo, &m_labelx, &m_labely, &m_labelb, &m_greenlb, &m_redlb, &m_bluelb})
        drawLabel(*label);
    for (const ChartLabel& marker : m_dl)
        drawLabel(marker);
    return image;
}

void Chart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, frame());
}

void Chart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Me_Resize();
}

void Chart::deliverMouse(QMouseEvent* event, MouseKind kind) {
    using enum MouseKind;
    const double X = event->position().x() * TwipsX;
    const double Y = event->position().y() * TwipsY;
    const auto shift = static_cast<int16_t>(platform::shiftMask(event->modifiers()));
    const auto button = static_cast<int16_t>(platform::mouseButtons(
        kind == Release ? Qt::MouseButtons(event->button()) : event->buttons()));
    int target = kChartCapture;
    if (kind == Press || kind == DoubleClick) {
        const int k = markerAt(X, Y);
        target = k >= 0 ? k : kChartCapture;
        m_capture = target;
    } else if (m_capture != kNoCapture) {
        target = m_capture;
    } else {
        const int k = markerAt(X, Y);
        target = k >= 0 ? k : kChartCapture;
    }

    if (target >= 0 && markerExists(target)) {
        const ChartLabel& l = m_dl[static_cast<size_t>(target)];
        const auto lx = static_cast<float>(X - l.Left);
        const auto ly = static_cast<float>(Y - l.Top);
        if (kind == Press)
            markerMouseDown(target, button, shift, lx, ly);
        else if (kind == Move)
            markerMouseMove(target, button, shift, lx, ly);
        else if (kind == Release)
            markerMouseUp(target, button, shift, lx, ly);
    } else if (target < 0) {
        const auto x = static_cast<float>(X);
        const auto y = static_cast<float>(Y);
        if (kind == Press)
            chartMouseDown(button, shift, x, y);
        else if (kind == Move)
            chartMouseMove(button, shift, x, y);
        else if (kind == Release)
            chartMouseUp(button, shift, x, y);
        else
            chartDblClick();
    }
    if (kind == Release && event->buttons() == Qt::NoButton) m_capture = kNoCapture;
    if (markerAt(X, Y) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void Chart::mousePressEvent(QMouseEvent* event) {
    deliverMouse(event, MouseKind::Press);
}
void Chart::mouseMoveEvent(QMouseEvent* event) {
    deliverMouse(event, MouseKind::Move);
}
void Chart::mouseReleaseEvent(QMouseEvent* event) {
    deliverMouse(event, MouseKind::Release);
}
void Chart::mouseDoubleClickEvent(QMouseEvent* event) {
    deliverMouse(event, MouseKind::DoubleClick);
}
