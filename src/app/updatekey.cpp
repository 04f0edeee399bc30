#include "app/updateinfo.h"

// The public half of the key that signs releases (see README, "Signing a
// release"). Replace it with the output of `openssl pkey -in <key> -pubout`
// when the signing key changes; the private half never enters the repository.
QByteArray Update::builtInPublicKey()
{
    return QByteArrayLiteral("-----BEGIN PUBLIC KEY-----\n"
                             "MCowBQYDK2VwAyEAxGYMEggyUbEfcv2sRTCJks8MOengOZ2NKJDTtH56Rb8=\n"
                             "-----END PUBLIC KEY-----\n");
}
