/*
 * One TLoginInfo for the whole program, created on first use.
 */
#include "access/login_info.h"

TLoginInfo &loginInfo()
{
    static TLoginInfo info;
    return info;
}
