#pragma once
// The shared state objects the entry point creates for the whole view tree. They live for
// the whole process; pages receive what they need through the route table.

#include "widgets/common/auth_guard.h"

class AuthProvider;
class CartProvider;
class DarkModeProvider;

struct AppState {
    AuthProvider *auth = nullptr;
    // How the guard and the splash read the sign-in (SignInState::of(auth)).
    SignInState signIn;
    CartProvider *cart = nullptr;
    // Created by the root view when it starts.
    DarkModeProvider *darkMode = nullptr;
};
