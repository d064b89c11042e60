#pragma once

#include <QString>

// The start-up password's hash (libkqpassword.so: libsodium's Argon2), loaded only when a
// notebook with a password asks for it or a password is set.
class PasswordModule
{
public:
    // Whether secret is the password of the stored hash string.
    virtual bool verify(const char *stored, const char *secret, unsigned long long size) = 0;
    // Argon2id with the interactive limits (about 0.1 s and 64 MB); empty when memory runs out.
    virtual QString hash(const char *secret, unsigned long long size) = 0;

protected:
    ~PasswordModule() = default;
};

// The module, loaded on first use; nullptr with *error set to the user's message when it cannot
// be loaded.
PasswordModule *passwordModule(QString *error = nullptr);

// The entry the module exports.
extern "C" PasswordModule *kq_password_module();
