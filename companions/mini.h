#pragma once

#include "companions/minilogic.h"
#include "companions/minimoves.h"
#include "companions/miniplace.h"
#include "platform/forms.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QScreen;

// The floating mini quote window: frameless, without a taskbar entry, translucent and optionally
// top-most. It shows the current quote with its change, the position line and the extended list,
// docks at the top or right screen edge and is dragged by itself. Lengths are twips.
class MiniForm final : public platform::Form {
    Q_OBJECT
public:
    MiniForm();
    ~MiniForm() override;

    bool Ishide = false;
    // Above all other windows: when the user asks for it (MiniTopmost), and while docked, when
    // only its sliver is left to reach it by, which a window not on top would have behind a
    // maximised main window's title bar.
    [[nodiscard]] bool keptOnTop() const;
    int wText = 780;
    int MiniHeight = 600;
    // The current instrument's position line, kept by the quote texts; the caller sets it
    // before SetCaption, as the quote tables lie above this folder.
    QString holdCaption;

    void TosMain();
    void Loadskin(float Dols);
    void LoadImg(const QString& Limg);
    void SetCaption(const QString& TheCaption, int16_t Showt, const QString& Showsmt, const QString& CwTipstr);
    void LoadMiniExt();
    // The day's change back to its neutral white "－0.00", as when the change is switched off.
    void resetChange();
    void HideMe();
    void ShowMe();
    // Opens at the remembered place (twips), or without one at the first screen's bottom right
    // corner, and watches the pointer.
    void open(std::optional<QPoint> remembered);
    // Puts the window at a place (twips) as the user would.
    void moveTo(QPoint twips);
    // Where the window's own area stands (pixels). The window has no frame, and is placed by its
    // own area: a frame a window manager gave it for a moment while mapping it, which Qt may go on
    // counting, moves nothing.
    [[nodiscard]] QPoint clientAt() const { return geometry().topLeft(); }
    // Where the window stands and why.
    [[nodiscard]] const mini::Placement& placement() const { return m_place; }

    // What the window shows, for its owner and tests.
    [[nodiscard]] QString priceText() const { return m_price; }
    [[nodiscard]] QString changeText() const { return m_change.caption; }
    [[nodiscard]] uint32_t changeColor() const { return m_change.color; }
    [[nodiscard]] QString changeTip() const { return m_changeTip; }
    [[nodiscard]] bool positionLineVisible() const { return m_cwVisible; }
    [[nodiscard]] QStringList rowTexts() const { return m_rows; }
    [[nodiscard]] int rowCount() const { return m_rowCount; }
    [[nodiscard]] bool watching() const { return m_timer.isActive(); }
    [[nodiscard]] QSize sizeTwips() const { return {m_width, m_height}; }
    // The window as drawn, at its size.
    [[nodiscard]] QImage picture(qreal ratio = 1) const;
    // The skin's right-hand frame, in pixels: the texts end before it.
    [[nodiscard]] int rightFrameWidth() const { return m_back[2].width(); }

    // The watching timer's tick, with the cursor in screen pixels.
    void tickAt(const QPoint& cursor);

protected:
    void formLoad() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void layoutPanel();
    void applyAlpha();
    void setSizeTwips(int width, int height);
    // The screens as they are now, given to the placement.
    void readDesktop();
    // Moves the window where the placement has it and follows its docked state and watch.
    void applyPlace();
    void followScreen(QScreen* screen);
    void screensChanged();
    [[nodiscard]] bool overPanel(const QPoint& local) const;
    void draw(QPainter& p) const;

    std::array<QImage, 3> m_back; // left, middle, right
    int m_width = 0;  // twips
    int m_height = 0; // twips
    QString m_price;
    mini::ChangeLabel m_change{QStringLiteral("－0.00"), std::nullopt, 0xFFFFFF};
    QString m_changeTip;
    QString m_holding;
    QString m_holdingTip;
    bool m_cwVisible = false;
    QStringList m_rows;
    int m_rowCount = 1; // row 0 exists from the start
    QTimer m_timer;
    mini::Placement m_place;
    bool m_applying = false; // a move of the window's own
    // The moves heard back from the window system, told apart.
    mini::MoveReports m_moves;
    // A drag in progress: the press point relative to the window, and whether a drop docks.
    bool m_dragging = false;
    bool m_dragDocks = false;
    QPoint m_dragOffset;
};

// The one mini window, loaded on first use.
MiniForm& Mini();

// The popup menu a right click on the mini window opens at a screen point (the tray menu's).
void setMiniMenu(std::function<void(const QPoint& globalPos)> menu);
