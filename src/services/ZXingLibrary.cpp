#include "services/ZXingLibrary.h"

#include "platform/SharedLibrary.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>
#include <ZXing/ZXVersion.h>

static_assert(ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4, "the library's name carries its version");

namespace {

SharedLibrary g_zxing("libZXing.so.2");

// `name`'s function in the library as a plain function. On this ABI a member function takes the
// object as its first argument (after the address of a returned object, as a free function
// returning one does), so the pointer has the member function's own shape.
template<typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(g_zxing.symbol(name));
}

} // namespace

bool ZXingLibrary::isOpen()
{
    return g_zxing.isOpen();
}

namespace ZXing {

Results ReadBarcodes(const ImageView &buffer, const DecodeHints &hints)
{
    static const auto read = real<Results (*)(const ImageView &, const DecodeHints &)>(
        "_ZN5ZXing12ReadBarcodesERKNS_9ImageViewERKNS_11DecodeHintsE");
    return read(buffer, hints);
}

BitMatrix MultiFormatWriter::encode(const std::string &contents, int width, int height) const
{
    static const auto encode = real<BitMatrix (*)(const MultiFormatWriter *, const std::string &, int, int)>(
        "_ZNK5ZXing17MultiFormatWriter6encodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii");
    return encode(this, contents, width, height);
}

std::string Result::utf8() const
{
    static const auto utf8 = real<std::string (*)(const Result *)>("_ZNK5ZXing6Result4utf8B5cxx11Ev");
    return utf8(this);
}

} // namespace ZXing
