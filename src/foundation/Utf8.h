#pragma once

#include <QByteArrayView>

// True when the bytes are well-formed UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate and nothing above U+10FFFF. Text from a
// peer is checked with it before it is decoded, so that a damaged answer is
// refused instead of being read with replacement characters.
bool vykIsValidUtf8(QByteArrayView ABytes);
