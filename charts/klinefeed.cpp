#include "charts/klinefeed.h"

#include "charts/kline.h"
#include "charts/klinebars.h"
#include "common/log.h"
#include "common/tradingday.h"
#include "platform/boundary.h"
#include "platform/clock.h"
#include "platform/eventwait.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"
#include "state/quotetables.h"
#include "state/usersettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr int kBarMargin = 2;
constexpr int kBarTop = 4;
constexpr int kBarRowHeight = 24;
constexpr const char* kGapBefore = "barGapBefore";
constexpr const char* kKeepWithNext = "barKeepWithNext";
} // namespace

KlinePanel buildKlinePanel(QWidget* frame4, QWidget* tab) {
    KlinePanel p;
    const QString tip = QStringLiteral("可使用键盘上的+ -键快捷控制");
    // The controls stand one after the other at their own size, in as many rows as the room the
    // layout gives the bar needs.
    QFont font = frame4->font();
    font.setPixelSize(12);
    const auto place = [&](QWidget* w, int width, int gapBefore = kBarMargin, bool keepWithNext = false) {
        w->setFont(font);
        w->resize(width > 0 ? width : w->sizeHint().width(), 20);
        w->setProperty(kGapBefore, gapBefore);
        w->setProperty(kKeepWithNext, keepWithNext);
    };
    p.captions[0] = new QLabel(QStringLiteral("范围："), frame4);
    place(p.captions[0], 0, kBarMargin, true);
    p.Kjia = new QPushButton(QStringLiteral("＋"), frame4);
    place(p.Kjia, 22, kBarMargin, true);
    p.Kjian = new QPushButton(QStringLiteral("－"), frame4);
    place(p.Kjian, 22);
    p.Kjia->setObjectName(QStringLiteral("Kjia"));
    p.Kjian->setObjectName(QStringLiteral("Kjian"));
    for (QPushButton* b : {p.Kjia, p.Kjian}) {
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
    }
    p.captions[1] = new QLabel(QStringLiteral("K线类型："), frame4);
    place(p.captions[1], 0, kBarMargin + 4, true);
    for (int i = 0; i < 6; ++i) {
        auto* o = new QRadioButton(kOptionCaptions()[i], frame4);
        o->setObjectName(QStringLiteral("kOptions%1").arg(i));
        o->setFocusPolicy(Qt::NoFocus);
        place(o, 0);
        p.kOptions[static_cast<size_t>(i)] = o;
    }
    p.kOptions[0]->setChecked(true);
    p.KshowRmb = new QCheckBox(QStringLiteral("人民币"), frame4);
    p.KshowRmb->setFocusPolicy(Qt::NoFocus);
    place(p.KshowRmb, 0);
    layoutKlineBar(frame4, QWIDGETSIZE_MAX);
    p.Klines = new Kline(tab);
    p.Klines->setObjectName(QStringLiteral("Klines"));
    return p;
}

BarFlow flowBar(const std::vector<BarItem>& items, int maxWidth, int rowHeight) {
    BarFlow f;
    f.at.resize(items.size());
    int x = 0;
    int row = 0;
    int widest = 0;
    size_t i = 0;
    while (i < items.size()) {
        // The item with the ones kept with it goes as one piece.
        size_t end = i + 1;
        int piece = items[i].width;
        while (end < items.size() && items[end - 1].keepWithNext) {
            piece += items[end].gapBefore + items[end].width;
            ++end;
        }
        const int gap = items[i].gapBefore;
        if (x > 0 && x + gap + piece > maxWidth) {
            ++row;
            x = 0;
        }
        x += gap;
        for (size_t k = i; k < end; ++k) {
            if (k > i)
                x += items[k].gapBefore;
            f.at[k] = QPoint(x, kBarTop + row * rowHeight);
            x += items[k].width;
        }
        widest = std::max(widest, x + kBarMargin);
        i = end;
    }
    f.size = QSize(widest, items.empty() ? 0 : (row + 1) * rowHeight + kBarTop);
    return f;
}

void layoutKlineBar(QWidget* frame4, int maxWidth) {
    std::vector<QWidget*> controls;
    std::vector<BarItem> items;
    for (QObject* o : frame4->children())
        if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w->property(kGapBefore).isValid()) {
            controls.push_back(w);
            items.push_back({w->width(), w->property(kGapBefore).toInt(), w->property(kKeepWithNext).toBool()});
        }
    const BarFlow f = flowBar(items, maxWidth, kBarRowHeight);
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->move(f.at[i]);
    frame4->resize(f.size);
}

KlineFeed::KlineFeed(const KlinePanel& panel, KlineHost host)
    : m_panel(panel), m_host(std::move(host)) {
    for (int i = 0; i < 6; ++i)
        if (QRadioButton* o = m_panel.kOptions[static_cast<size_t>(i)])
            QObject::connect(o, &QRadioButton::clicked, platform::guard("klinefeed o clicked", [this, i] { kOptions_Click(i); }));
    if (m_panel.Kjia)
        QObject::connect(m_panel.Kjia, &QPushButton::clicked, platform::guard("klinefeed Kjia clicked", [this] { Kjia_Click(); }));
    if (m_panel.Kjian)
        QObject::connect(m_panel.Kjian, &QPushButton::clicked, platform::guard("klinefeed Kjian clicked", [this] { Kjian_Click(); }));
    if (m_panel.KshowRmb)
        QObject::connect(m_panel.KshowRmb, &QCheckBox::clicked, platform::guard("klinefeed KshowRmb clicked", [this] { KshowRmb_Click(); }));
    if (m_panel.Klines) {
        QObject::connect(m_panel.Klines, &Kline::PressJia, platform::guard("klinefeed Klines PressJia", [this] { Kjia_Click(); }));
        QObject::connect(m_panel.Klines, &Kline::PressJian, platform::guard("klinefeed Klines PressJian", [this] { Kjian_Click(); }));
    }
}

void KlineFeed::Kjia_Click() {
    if (KjiaStep(KPeriod, KBarCount))
        RefreshK();
}

void KlineFeed::Kjian_Click() {
    if (KjianStep(KPeriod, KBarCount))
        RefreshK();
}

void KlineFeed::kOptions_Click(int Index) {
    KPeriod = static_cast<int16_t>(Index);
    if (QRadioButton* o = m_panel.kOptions[static_cast<size_t>(std::clamp(Index, 0, 5))])
        o->setChecked(true);
    RefreshK();
}

void KlineFeed::KshowRmb_Click() { RefreshK(); }

void KlineFeed::setCaption(int prod, const QString& text) {
    m_captionProd = prod;
    m_caption = text;
    if (prod == m_shownProd && m_panel.Klines != nullptr)
        m_panel.Klines->setNowcaption(text);
}

void KlineFeed::RefreshK() {
    try {
        build();
    } catch (const platform::VbError& e) {
        WriteLog(QStringLiteral("RefreshK>>") + e.description);
    }
}

QDate klineToday() {
    // The program's clock follows the service's, and the history's newest row carries the
    // service's trading date: a PC clock a day off would leave that row standing still.
    const QDate day = tradingDate(ServerNow);
    return day.isValid() ? day : platform::pcNow().date();
}

void KlineFeed::build() {
    if (KBarCount == 0)
        KBarCount = kBarCountDefault;
    for (int i : {0, 1})
        if (QRadioButton* o = m_panel.kOptions[static_cast<size_t>(i)])
            o->setEnabled(true);
    const int c = CurProd;
    if (c < 0 || c >= kMaxProducts)
        platform::raiseSubscript();
    // Without a snapshot a load comes first, but never from inside a load that is still on its
    // way: that load ends by drawing the charts, which would come back here without end.
    if (ProdName[c].isEmpty() && m_host.loadData &&
        !(m_host.loadDataActive && m_host.loadDataActive()))
        m_host.loadData();
    const auto hasHistory = [c] { return ProdDayText[c].contains(u'|'); };
    if (KPeriod < 2 && !hasHistory() && m_host.loadLine) {
        m_host.loadLine(static_cast<int16_t>(c));
        // Another instrument was chosen while this history was on its way: it stays stored for
        // later, but the chart keeps what it shows until the one chosen now has its own.
        if (CurProd != c) {
            build();
            return;
        }
    }
    if (KPeriod >= 2 && ProdSeries[c][0].isEmpty() && m_host.loadAllData) {
        const int16_t period = KPeriod;
        m_host.loadAllData(static_cast<int16_t>(c));
        // A choice made while the series was on its way is drawn as it stands now.
        if (CurProd != c || KPeriod != period) {
            build();
            return;
        }
    }
    const float price = ProdPrice[c][0];
    const float high = ProdHigh[c];
    const float low = ProdLow[c];

    QString text;
    IntradayInput in;
    if (KPeriod >= 2) {
        for (size_t d = 0; d < 3; ++d) {
            in.series[d] = ProdSeries[c][d];
            in.dates[d] = platform::shortDateText(ProdSeriesDate[c][d].date());
        }
        in.price = price;
        text = in.series[0];
    } else {
        text = ProdDayText[c];
        if (!text.isEmpty())
            text = patchTodayRow(text, m_host.today ? m_host.today() : klineToday(), price, high, low);
    }
    if (text.isEmpty() && KPeriod < 2)
        return;

    Kline* k = m_panel.Klines;
    if (k == nullptr)
        return;
    k->NowRmb = RmbRate;
    k->KRmb = m_panel.KshowRmb != nullptr && m_panel.KshowRmb->isChecked();
    QString bars;
    if (KPeriod == 0)
        bars = dailyBars(text, KBarCount);
    else if (KPeriod == 1)
        bars = weeklyBars(text, price);
    else if (text.isEmpty())
        // No series of today even after its load: the period's slots without a bar clear the
        // chart, which must not go on showing another instrument's or period's bars under these
        // captions.
        bars = QString(std::max(intradayBucketCount(KPeriod) - 1, 0), u'|');
    else
        bars = intradayBars(KPeriod, in);
    m_lastBars = bars;
    // Without bars the control would draw its kept ones again under this instrument's name.
    if (bars.isEmpty())
        return;
    if (m_captionProd == c)
        k->setNowcaption(m_caption);
    QString name = ProdName[c];
    QString period = kOptionCaptions().value(KPeriod);
    if (const std::optional<float> pad = klinePadding(KPeriod))
        k->DrawKline(bars, name, period, *pad);
    else
        k->DrawKline(bars, name, period);
    if (bars.contains(u'|'))
        m_shownProd = c;
    // Events handled here run inside a snapshot run's frames, as in any other wait of its.
    const platform::WaitScope scope;
    QCoreApplication::processEvents();
}
