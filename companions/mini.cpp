#include "companions/mini.h"

#include "common/storedlists.h"
#include "common/windowutil.h"
#include "companions/miniskins.h"
#include "platform/boundary.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/plaintip.h"
#include "platform/screen.h"
#include "platform/x11window.h"
#include "state/quotetables.h"
#include "state/session.h"
#include "state/storedlists.h"
#include "state/usersettings.h"

#include <QCursor>
#include <QFontMetrics>
#include <QtMath>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kRowHeight = 330; // twips, row 0 as designed
constexpr int kBlableHeight = 105;
constexpr int kTickMs = 50;

std::function<void(const QPoint&)>& miniMenu() {
    static std::function<void(const QPoint&)> menu;
    return menu;
}

QFont songFont(double points, bool bold) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Whole pixels, rounded up, with the ink the last glyph puts past its advance (the Song face's
// bold is drawn by thickening, wider than its advances) and a pixel to stand clear of the frame.
int textWidth(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    qreal width = fm.horizontalAdvance(text);
    if (!text.isEmpty())
        width = std::max(width, fm.horizontalAdvance(text.left(text.size() - 1)) + fm.boundingRect(text.back()).right());
    return qCeil(width + 1) * 15;
}
int textHeight(const QFont& font) { return QFontMetrics(font).height() * 15; }

QColor oleColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

const QFont& priceFont() {
    static const QFont f = songFont(12, true);
    return f;
}
const QFont& lineFont() {
    static const QFont f = songFont(9, false);
    return f;
}

// The window handle the first load recorded; the list is laid out only on that window.
const MiniForm* MiniHwnd = nullptr;

} // namespace

// A plain window rather than a tool window: Qt makes a tool window without owner transient for the
// program's group, and some window managers minimise a group's transients with its main window,
// where this one is to stay on screen. It keeps out of the taskbar by its own hints.
MiniForm::MiniForm() : platform::Form(Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Docked, it lies behind the desktop's edge; its placement follows the screens by its rules.
    platform::setPlacesItself(this);
    setWindowTitle(QStringLiteral("Mini"));
    setMouseTracking(true);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, platform::guard("mini m_timer timeout", [this] { tickAt(QCursor::pos()); }));
    // Until a skin is applied the window wears the first one.
    const auto pieces = mini::skinPieces(0);
    m_back = {miniSkinPicture(pieces->left), miniSkinPicture(pieces->middle), miniSkinPicture(pieces->right)};
    m_width = (m_back[0].width() + m_back[1].width() + m_back[2].width()) * 15;
    m_height = m_back[0].height() * 15;
    m_place.start(clientAt() * 15, QSize(m_width, m_height));
    setSizeTwips(m_width, m_height);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, platform::guard("mini screenAdded", [this](QScreen* s) {
        followScreen(s);
        screensChanged();
    }));
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, platform::guard("mini screenRemoved", [this](QScreen*) {
        screensChanged();
    }));
    for (QScreen* s : QGuiApplication::screens())
        followScreen(s);
    setMiniShowHide([](bool show) {
        if (!platform::isLoaded<MiniForm>())
            return;
        if (show)
            Mini().show();
        else
            Mini().hide();
    });
}

MiniForm::~MiniForm() {
    // A window loaded again later is the one recorded then, not a stale address.
    if (MiniHwnd == this)
        MiniHwnd = nullptr;
    setMiniShowHide(nullptr);
}

MiniForm& Mini() { return platform::form<MiniForm>(); }

void setMiniMenu(std::function<void(const QPoint&)> menu) { miniMenu() = std::move(menu); }

void MiniForm::formLoad() {
    // An unloaded window may wait for deletion a while; its record goes with its unloading.
    if (MiniHwnd == nullptr || !MiniHwnd->isLoaded())
        MiniHwnd = this;
    if (!m_back[0].isNull())
        MiniHeight = m_back[0].height() * 15;
    applyAlpha();
    if (MainStarted) {
        CountExt();
        LoadMiniExt();
    }
    m_place.watch();
    m_timer.start();
}

bool MiniForm::keptOnTop() const { return MiniTopmost || Ishide; }

void MiniForm::applyAlpha() {
    int alpha = AlphaValue;
    SetWindowAlpha(this, alpha, keptOnTop());
}

void MiniForm::setSizeTwips(int width, int height) {
    m_width = std::max(width, 15);
    m_height = std::max(height, 15);
    setFixedSize(m_width / 15, m_height / 15);
    readDesktop();
    m_place.resize(QSize(m_width, m_height));
    applyPlace();
    update();
}

void MiniForm::TosMain() {
    applyAlpha();
    platform::Form* main = platform::mainForm();
    // A main window that a log-out has hidden is on its way out: it never comes back.
    if (main == nullptr || LogoutUnderWay)
        return;
    // Shown as a form is shown on the platform the design was made for: in front, with the focus
    // (the double click gave it to this window).
    // In the state it had before it was minimised (the main window's Tag, which its record keeps).
    platform::bringMainBack(platform::RoadBack::Mini);
}

void MiniForm::LoadImg(const QString& Limg) {
    for (float dols : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        const auto pieces = mini::skinPieces(dols);
        if (pieces->key == Limg) {
            m_back = {miniSkinPicture(pieces->left), miniSkinPicture(pieces->middle),
                      miniSkinPicture(pieces->right)};
            break;
        }
    }
    wText = 780;
}

void MiniForm::Loadskin(float Dols) {
    if (const auto pieces = mini::skinPieces(Dols)) {
        if (!pieces->key.isEmpty()) {
            LoadImg(pieces->key);
        } else {
            m_back = {miniSkinPicture(pieces->left), miniSkinPicture(pieces->middle),
                      miniSkinPicture(pieces->right)};
            wText = mini::textLeftAfterSkin(Dols, wText);
        }
    }
    MiniHeight = m_back[0].height() * 15;
    LoadMiniExt();
    layoutPanel();
}

void MiniForm::SetCaption(const QString& TheCaption, int16_t Showt, const QString& Showsmt,
                          const QString& CwTipstr) {
    m_price = TheCaption;
    if (const auto label = mini::changeLabel(ShowDayChange, Showt, Showsmt)) {
        m_change.caption = label->caption;
        m_change.color = label->color;
        if (label->tip)
            m_changeTip = *label->tip;
    }
    m_holding = holdCaption;
    m_cwVisible = mini::positionLineFits(ShowHolding, textHeight(priceFont()), MiniHeight);
    if (!CwTipstr.isEmpty())
        m_holdingTip = CwTipstr;
    mini::WidthParts parts;
    parts.windowWidth = m_width;
    parts.cwVisible = m_cwVisible;
    parts.wText = wText;
    parts.cwsWidth = textWidth(lineFont(), m_holding);
    parts.back2Width = m_back[2].width() * 15;
    parts.labelsWidth = textWidth(priceFont(), m_price);
    parts.upsWidth = textWidth(priceFont(), m_change.caption);
    setSizeTwips(mini::captionWidth(parts), m_height);
    setToolTip(platform::plainTip(m_cwVisible && !m_holdingTip.isEmpty() ? m_holdingTip : m_changeTip));
    LoadMiniExt();
    layoutPanel();
}

void MiniForm::resetChange() {
    m_change = mini::ChangeLabel{QStringLiteral("－0.00"), std::nullopt, 0xFFFFFF};
    update();
}

void MiniForm::LoadMiniExt() {
    if (ExtCount <= 0) {
        setSizeTwips(m_width, MiniHeight);
        return;
    }
    m_rowCount = std::max(m_rowCount, static_cast<int>(ExtCount));
    // Rows keep their last text when the list gets shorter; they then lie below the window.
    while (m_rows.size() < m_rowCount)
        m_rows.append(QStringLiteral("N/A"));
    int r = -1;
    for (int k = 0; k < ProdCount && k < ExtShow.size() && k < static_cast<int>(ProdName.size()); ++k) {
        if (!ExtShow[k])
            continue;
        ++r;
        if (r < m_rows.size())
            m_rows[r] = mini::rowText(ProdName[k], ProdPrice[k][0], ProdPrev[k]);
    }
    if (MiniHwnd != nullptr && MiniHwnd->isLoaded() && MiniHwnd != this) {
        setSizeTwips(m_width, MiniHeight);
        return;
    }
    setSizeTwips(m_width, mini::windowHeight(MiniHeight, ExtCount, kRowHeight));
}

void MiniForm::layoutPanel() { update(); }

void MiniForm::readDesktop() {
    mini::Desktop desktop;
    const auto twips = [](const QRect& r) {
        return mini::Area{r.left() * 15, r.top() * 15, (r.left() + r.width()) * 15, (r.top() + r.height()) * 15};
    };
    for (const platform::ScreenArea& s : platform::desktopScreens())
        desktop.push_back({twips(s.geometry), twips(s.workArea)});
    m_place.setDesktop(std::move(desktop));
}

void MiniForm::followScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, platform::guard("mini geometryChanged", [this](const QRect&) {
        screensChanged();
    }));
    connect(screen, &QScreen::availableGeometryChanged, this,
            platform::guard("mini availableGeometryChanged", [this](const QRect&) { screensChanged(); }));
}

void MiniForm::screensChanged() {
    readDesktop();
    applyPlace();
}

void MiniForm::applyPlace() {
    const QPoint at(m_place.at().x() / 15, m_place.at().y() / 15);
    if (at != clientAt()) {
        m_moves.requested(at);
        m_applying = true;
        setGeometry(QRect(at, size()));
        m_applying = false;
    }
    const bool docking = m_place.Ishide() != Ishide;
    Ishide = m_place.Ishide();
    if (docking) {
        applyAlpha();
        // Out of its dock, it stands in front of what its sliver was above.
        if (!Ishide)
            raise();
    }
    if (m_place.watching() && !m_timer.isActive())
        m_timer.start();
    else if (!m_place.watching())
        m_timer.stop();
}

void MiniForm::open(std::optional<QPoint> remembered) {
    readDesktop();
    m_place.open(remembered, 20 * 15);
    applyPlace();
}

void MiniForm::moveTo(QPoint twips) {
    readDesktop();
    m_place.userMove(twips);
    applyPlace();
}

void MiniForm::HideMe() {
    readDesktop();
    m_place.HideMe(NoEdgeHide);
    applyPlace();
}

void MiniForm::ShowMe() {
    readDesktop();
    m_place.ShowMe();
    applyPlace();
}

void MiniForm::tickAt(const QPoint& cursor) {
    // The screens' own changes are heard as they happen; a look at the pointer reads none.
    m_place.tick(geometry(), cursor, NoEdgeHide);
    applyPlace();
}

bool MiniForm::overPanel(const QPoint& local) const { return local.y() * 15 < MiniHeight; }

void MiniForm::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton) {
        // The window moves itself: a system move returns at once on X11.
        m_dragging = true;
        m_dragDocks = overPanel(event->position().toPoint());
        m_dragOffset = event->globalPosition().toPoint() - clientAt();
        return;
    }
    if (miniMenu())
        miniMenu()(event->globalPosition().toPoint());
    update();
}

void MiniForm::mouseMoveEvent(QMouseEvent* event) {
    m_moves.pointerOver(event->buttons() != Qt::NoButton);
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        moveTo((event->globalPosition().toPoint() - m_dragOffset) * 15);
        return;
    }
    if (Ishide)
        ShowMe();
}

void MiniForm::enterEvent(QEnterEvent* event) {
    platform::Form::enterEvent(event);
    // Heard also where the moves that follow it are merged away (a busy program hears them late).
    m_moves.pointerOver(event->buttons() != Qt::NoButton);
}

void MiniForm::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDragging = m_dragging;
    m_dragging = false;
    if (wasDragging && m_dragDocks)
        HideMe();
    if (overPanel(event->position().toPoint()))
        applyAlpha();
}

void MiniForm::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && overPanel(event->position().toPoint()))
        TosMain();
}

void MiniForm::keyPressEvent(QKeyEvent* event) {
    platform::sendKeyToMain(platform::virtualKey(*event), platform::shiftMask(event->modifiers()));
}

void MiniForm::showEvent(QShowEvent* event) {
    platform::Form::showEvent(event);
    // No taskbar entry: the window manager is asked again each time the window maps.
    platform::skipTaskbar(this);
    // A window manager places a window it maps as it sees fit (on the screen, or at its top-left
    // corner when part of it lies above the top edge): the window goes back to its place.
    m_moves.mapped();
}

void MiniForm::moveEvent(QMoveEvent* event) {
    platform::Form::moveEvent(event);
    if (m_applying)
        return;
    const QPoint placed(m_place.at().x() / 15, m_place.at().y() / 15);
    if (!event->spontaneous()) {
        // The program moved the window itself, past the placement: that is where it is meant to be.
        if (clientAt() != placed)
            moveTo(clientAt() * 15);
        return;
    }
    const bool pointerOnWindow = QRect(clientAt(), size()).contains(QCursor::pos());
    switch (m_moves.reported(clientAt(), placed, platform::pointerButtonHeld(), pointerOnWindow)) {
    case mini::MoveReports::Verdict::Nothing:
        return;
    case mini::MoveReports::Verdict::Restore:
        if (isVisible())
            applyPlace();
        return;
    case mini::MoveReports::Verdict::Adopt:
        moveTo(clientAt() * 15);
        return;
    }
}

void MiniForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p);
}

QImage MiniForm::picture(qreal ratio) const {
    QImage image(QSize(m_width / 15, m_height / 15) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter p(&image);
    draw(p);
    return image;
}

void MiniForm::draw(QPainter& p) const {
    const int w = m_width / 15;
    const int panel = MiniHeight / 15;
    const QImage& left = m_back[0];
    const QImage& middle = m_back[1];
    const QImage& right = m_back[2];
    p.fillRect(QRect(0, 0, w, m_height / 15), QColor(0xD4, 0xD0, 0xC8));
    // The rows: the middle piece's lower part between two thin edges.
    const QFont rowFont = songFont(mini::rowFontSize(ExtBigFont), false);
    for (int r = 0; r < ExtCount && r < m_rows.size(); ++r) {
        const int top = mini::rowTop(MiniHeight, r, kRowHeight) / 15;
        const int h = kRowHeight / 15;
        p.save();
        p.setClipRect(QRect(0, top, w, h));
        p.drawImage(QRect(2, top + h - middle.height(), 2 * w, middle.height()), middle);
        p.drawImage(QRect(0, top - 4, right.width(), h + 4), right);
        p.drawImage(QRect(w - 2, top - 4, right.width(), h + 4), right);
        p.setFont(rowFont);
        p.setPen(Qt::white);
        p.drawText(QPoint(4, top + 5 + QFontMetrics(rowFont).ascent()), m_rows[r]);
        p.restore();
    }
    // The quote panel.
    p.drawImage(QPoint(0, 0), left);
    p.drawImage(QRect(left.width(), 0, std::max(w - left.width() - right.width(), 0), left.height()), middle);
    p.drawImage(QPoint(w - right.width(), 0), right);
    const QFontMetrics pm(priceFont());
    const QFontMetrics lm(lineFont());
    int labelsTop = panel / 2 - pm.height() / 2;
    if (m_cwVisible)
        labelsTop -= lm.height() / 3;
    const int x = wText / 15;
    p.setFont(priceFont());
    p.setPen(Qt::white);
    p.drawText(QPoint(x, labelsTop + pm.ascent()), m_price);
    p.setPen(oleColor(m_change.color));
    p.drawText(QPointF(x + QFontMetricsF(priceFont()).horizontalAdvance(m_price), labelsTop + pm.ascent()),
               m_change.caption);
    if (m_cwVisible) {
        p.setFont(lineFont());
        p.setPen(Qt::white);
        p.drawText(QPoint(x, labelsTop + pm.height() + 2 + lm.ascent()), m_holding);
    }
    // The plain strip along the bottom edge shows while there are no rows.
    if (ExtCount <= 0)
        p.fillRect(QRect(0, m_height / 15 - kBlableHeight / 15, w, kBlableHeight / 15), QColor(0xD4, 0xD0, 0xC8));
}
