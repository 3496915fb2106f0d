#pragma once

#include "net/login/loginhttp.h"

#include <string>

struct LoginFailure
{
    std::string message;
    int code;
};

// The message and code that EnterGame.loginFailed gets for a result that
// was not accepted, with the failure text the login recorded.
LoginFailure mapLoginFailure(const LoginHttpResult& result, const std::string& errorMessage);
