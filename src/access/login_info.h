#pragma once

#include "access/user_profile.h"

#include <QString>

// Who is logged in to this session, and what came with the user's row.
struct TLoginInfo
{
    QString userId;          // People key of the user
    QString userName;        // first name + " " + last name
    QString defaultProject;
    QString networkUserName; // the operating-system account, upper-cased
    bool loggedIn = false;
    int failedAttempts = 0;  // in the current dialog
    bool automaticLogin = false;
    TUserProfile profile;

    // From the user settings text.
    bool toolBarHints = true;
    bool fieldHints = true;
    bool longHints = true;
    bool privateMail = false;      // the user's [Mail] replaces the system's
    bool privateTemplates = false; // the user's [Templates] replaces the system's
};

// The program's login information.
TLoginInfo &loginInfo();
