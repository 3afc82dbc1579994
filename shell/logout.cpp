#include "shell/logout.h"

#include "common/appinfo.h"
#include "common/http.h"
#include "common/storedlists.h"
#include "shell/login.h"
#include "shell/loginform.h"
#include "state/configstate.h"
#include "state/livelink.h"
#include "state/quotetables.h"
#include "state/session.h"
#include "state/storedlists.h"
#include "state/usersettings.h"
#include "widgets/buttons/skinbutton.h"

#include <QLabel>

QString logoutRequestUrl() { return SiteUrl + QStringLiteral("/user/login.asp"); }

QString logoutRequestBody() {
    return QStringLiteral("v=1&do=softout&username=") + QString::number(UserId) + QStringLiteral("&mac=") +
           ClientId + QStringLiteral("&session=") + SessionId;
}

void clearSessionForLogout() {
    // A member's alerts as the session leaves them (met ones removed) are kept for the next
    // log-in; once the session is gone they are no one's to save.
    SaveTx();
    endSession();
    ThreeDayChart = 0;
    NewsId = 0;
    // The next log-in's main window runs its first complete load, as a fresh start does.
    AllDataLoaded = false;
}

void closeSessionLink(const LogoutUi& ui) {
    const bool linkInUse = UseRealtime || LinkState != 0 || LinkReady;
    if (!(ui.liveBoxTicked && ui.liveBoxTicked()) && !linkInUse)
        return;
    if (ui.closeLiveLink)
        ui.closeLiveLink();
    // Closing moved on to the next server and may have left the watch armed.
    endLinkSession();
}

void LogoutUser(const LogoutUi& ui) {
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    if (ui.hideMain)
        ui.hideMain();
    // The answer is not read: a service that cannot be reached does not keep the user logged in.
    (void)GetHttpText(logoutRequestUrl(), logoutRequestBody());
    closeSessionLink(ui);
    clearSessionForLogout();
    LoginForm& login = loginForm();
    login.showForm();
    login.Labelinfo->setText(QStringLiteral("...欢迎登录..."));
    login.Command1->setEnabled(true);
    login.Command2->setEnabled(true);
    LogoutPending = true;
    if (ui.unloadMain)
        ui.unloadMain();
    busy = false;
}
