#pragma once

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Kline;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The K-line panel of the main window: the period buttons, the bar-count buttons, the RMB box
// and the chart, built into the panel frame and the tab that holds them.
struct KlinePanel {
    std::array<QRadioButton*, 6> kOptions{};
    QPushButton* Kjia = nullptr;
    QPushButton* Kjian = nullptr;
    QCheckBox* KshowRmb = nullptr;
    std::array<QLabel*, 2> captions{}; // "范围：", "K线类型："
    Kline* Klines = nullptr;
};
[[nodiscard]] KlinePanel buildKlinePanel(QWidget* frame4, QWidget* tab);

// The bar's controls in rows no wider than maxWidth, each row as tall as rowHeight: a control that
// does not fit its row starts the next one, together with the controls it is kept with (a caption
// with what it names), so every control stays whole and reachable in a narrow window.
struct BarItem {
    int width = 0;
    int gapBefore = 0;
    bool keepWithNext = false;
};
struct BarFlow {
    std::vector<QPoint> at; // top left of each item
    QSize size;             // the rows' width and height
};
[[nodiscard]] BarFlow flowBar(const std::vector<BarItem>& items, int maxWidth, int rowHeight);
// Lays the bar's controls out for a room maxWidth pixels wide and sizes the bar to them.
void layoutKlineBar(QWidget* frame4, int maxWidth);

// What RefreshK needs of the main window.
struct KlineHost {
    std::function<bool()> loadDataActive; // a LoadData run is on its way
    std::function<void()> loadData;       // LoadData("")
    std::function<void(int16_t)> loadLine;
    std::function<QDate()> today;         // the day whose row is live; klineToday() when unset
    // The three-day intraday series of an instrument.
    std::function<void(int16_t)> loadAllData;
};

// The trading date of the program's clock (the PC's date before the clock is set).
[[nodiscard]] QDate klineToday();

// RefreshK and the panel's handlers, with the period and bar count they keep.
class KlineFeed {
public:
    KlineFeed(const KlinePanel& panel, KlineHost host);

    int16_t KPeriod = 0;
    int16_t KBarCount = 0;

    // Rebuilds and draws the chart of CurProd for KPeriod. A fault is logged ("RefreshK>>") and
    // leaves the last picture.
    void RefreshK();
    void Kjia_Click();
    void Kjian_Click();
    void kOptions_Click(int Index);
    void KshowRmb_Click();
    // The head's read-outs (Nowcaption) of instrument prod. The chart shows them only while it
    // shows that instrument's bars: after a switch they wait for the new history, so the head, the
    // candles, the axis and the averages never belong to two instruments.
    void setCaption(int prod, const QString& text);
    // The instrument whose bars the chart shows, -1 before the first drawing.
    [[nodiscard]] int shownProd() const { return m_shownProd; }
    [[nodiscard]] const KlinePanel& panel() const { return m_panel; }
    // The bar text the last RefreshK handed over (empty when it drew nothing).
    [[nodiscard]] const QString& lastBars() const { return m_lastBars; }

private:
    void build();

    KlinePanel m_panel;
    KlineHost m_host;
    QString m_lastBars;
    int m_shownProd = -1;
    int m_captionProd = -1;
    QString m_caption;
};
