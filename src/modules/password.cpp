// The password module: libsodium, for the start-up password's hash.

#include "passwordmodule.h"

#include <sodium.h>

namespace
{

class Password final : public PasswordModule
{
public:
    bool verify(const char *stored, const char *secret, unsigned long long size) override
    {
        return ready() && crypto_pwhash_str_verify(stored, secret, size) == 0;
    }

    QString hash(const char *secret, unsigned long long size) override
    {
        char out[crypto_pwhash_STRBYTES];
        if (!ready() || crypto_pwhash_str(out, secret, size, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return {};
        return QString::fromLatin1(out);
    }

private:
    static bool ready()
    {
        static const bool ready = sodium_init() >= 0;
        return ready;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT PasswordModule *kq_password_module()
{
    static Password module;
    return &module;
}
