/*
 * Reads pictures with a decoder chosen by the upper-cased file extension, and gives the format
 * readers and writers their shared helpers: size checks, file opening, file length and atomic
 * output files. Every failure goes through codec::Fail, which logs a warning and throws
 * EImageError with the file name in front of the reason. A writer opens its target with
 * OpenOutputFile and finishes with CommitOutputFile, whose errors are reported the same way.
 */
#include "ImageCodecs.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <sys/stat.h>

#include "AtomicFile.h"
#include "CodecSupport.h"
#include "GifCodec.h"
#include "JpegCodec.h"
#include "LogCategories.h"
#include "PngCodec.h"
#include "QtPictureReader.h"
#include "TextRules.h"

namespace vantorel {

using namespace codec;

namespace {

enum class TPictureFormat { Jpeg, Png, Gif, Other };

TPictureFormat FormatOf(const std::string &fileName)
{
    // Upper-casing first lets "a.Jpeg" and "a.jpg" both take the JPEG reader.
    const std::string ext = AsciiUpper(ExtractExtension(fileName));
    if (ext == ".JPG" || ext == ".JPEG")
        return TPictureFormat::Jpeg;
    if (ext == ".PNG")
        return TPictureFormat::Png;
    if (ext == ".GIF")
        return TPictureFormat::Gif;
    return TPictureFormat::Other;
}

// Why a picture of this size is refused; empty when it is not.
std::string PictureSizeFault(std::int64_t width, std::int64_t height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Checked first, so a negative side is never cast to a huge unsigned value for BitmapBytes.
    if (width <= 0 || height <= 0)
        return "the picture has no pixels (" + size + ")";
    // Both bounds must hold: a picture whose sides are within kMaxPictureSide can still be refused
    // for needing more than kMaxPictureBytes.
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        BitmapBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) > kMaxPictureBytes)
        return "the picture is too large (" + size + ")";
    return {};
}

// A new picture gets the permissions of any file the user makes.
constexpr mode_t kNewPictureMode = 0666;

} // namespace

[[noreturn]] void codec::Fail(const std::string &fileName, const std::string &reason)
{
    // Logged before the throw, so the reason is kept even when a caller catches the exception and
    // goes on.
    qCWarning(lcImage).noquote() << QString::fromStdString(fileName + ": " + reason);
    throw EImageError(fileName + ": " + reason);
}

void codec::CheckPictureSize(const std::string &fileName, std::int64_t width, std::int64_t height)
{
    const std::string fault = PictureSizeFault(width, height);
    if (!fault.empty())
        Fail(fileName, fault);
}

void codec::CheckWritable(const TBitmap &bitmap, const std::string &fileName)
{
    if (bitmap.Empty())
        Fail(fileName, "there is no picture to write");
}

codec::TFile codec::OpenFile(const std::string &fileName, const char *mode)
{
    TFile file(std::fopen(fileName.c_str(), mode));
    if (!file)
        Fail(fileName, std::string("cannot open the file: ") + std::strerror(errno));
    return file;
}

std::uint64_t codec::FileBytes(std::FILE *file)
{
    struct stat st {};
    // An fstat failure and an empty file both give 0.
    return ::fstat(::fileno(file), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

[[noreturn]] void codec::FailLargerThanFile(const std::string &fileName, std::uint64_t width, std::uint64_t height)
{
    Fail(fileName, "the picture is larger than its file can hold (" + std::to_string(width) + " x " +
                       std::to_string(height) + ")");
}

std::unique_ptr<TAtomicFile> codec::OpenOutputFile(const std::string &fileName, TExisting existing)
{
    try {
        // Turns the std::system_error the atomic file may raise into an EImageError that carries
        // the system's message.
        return std::make_unique<TAtomicFile>(fileName, kNewPictureMode, TAtomicFile::TPermissions::KeepReplaced,
                                             existing);
    } catch (const std::system_error &e) {
        // Fail never returns, so the function needs no return after the catch.
        Fail(fileName, "cannot open the file: " + e.code().message());
    }
}

void codec::CommitOutputFile(TAtomicFile &file)
{
    try {
        file.Commit();
    } catch (const std::system_error &e) {
        Fail(file.Target(), "cannot write the file: " + e.code().message());
    }
}

// Unlike codec::CheckPictureSize, this version names no file and logs nothing. It is meant for
// pictures built from other data.
void CheckPictureSize(std::int64_t width, std::int64_t height)
{
    const std::string fault = PictureSizeFault(width, height);
    if (!fault.empty())
        throw EImageError(fault);
}

TBitmap ReadPicture(const std::string &fileName, const TAbandonCheck &abandoned)
{
    try {
        switch (FormatOf(fileName)) {
        case TPictureFormat::Jpeg:
            return ReadJpeg(fileName, abandoned);
        case TPictureFormat::Png:
            return ReadPng(fileName, abandoned);
        case TPictureFormat::Gif:
            // Unlike the JPEG and PNG readers, this reader gets no abandon check and always reads
            // to the end.
            return ReadGif(fileName);
        case TPictureFormat::Other:
            break;
        }
        // Formats with no reader of their own go to the Qt reader.
        return ReadQt(fileName);
    } catch (const std::bad_alloc &) {
        // A picture the size checks let through can still find the memory taken.
        Fail(fileName, kNotEnoughMemory);
    }
}

} // namespace vantorel
