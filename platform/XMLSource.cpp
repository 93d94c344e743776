/*
 * Loads one XML file into a pugixml document and writes it back. OpenDocument reads the file whole
 * into a buffer from pugixml's own allocator. When XMLEncoding finds a declared encoding the
 * parser cannot read, it swaps that buffer for a UTF-8 copy. It then hands the buffer to the
 * document and checks that one document element stands alone at the top. TXMLNode wraps a node of
 * that document and is valid only while the document holds it; saving goes through a string that
 * WriteAtomically puts in place.
 */
#include "XMLSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "XMLEncoding.h"

namespace vantorel {

namespace {

// Reads errno, so it must be called before any other call can change it.
std::string SystemReason(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Closes a descriptor on every way out.
struct FdGuard {
    // Holds -1 when open failed, and then nothing is closed.
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A buffer that the parser's own allocator made, so that the document can take it over.
struct TParserBufferFree {
    // Frees with pugixml's deallocation function, because the document frees a buffer it owns with
    // that same function.
    void operator()(void *buffer) const { pugi::get_memory_deallocation_function()(buffer); }
};
using TParserBuffer = std::unique_ptr<char, TParserBufferFree>;

TParserBuffer NewParserBuffer(std::size_t size)
{
    // An empty file still gets one byte, so a null pointer means only a failed allocation; the
    // empty file then fails for want of a document element.
    return TParserBuffer(static_cast<char *>(pugi::get_memory_allocation_function()(size ? size : 1)));
}

// The element the parser made last: the last element in document order.
pugi::xml_node LastElement(pugi::xml_node node)
{
    // Descends through the last element child at each level, skipping trailing text and comments.
    // Example: in <a><b/><c><d/></c>text</a> it goes a, c, d and returns d. Returns null when the
    // node has no element child.
    pugi::xml_node last;
    for (;;) {
        pugi::xml_node child = node.last_child();
        while (child && child.type() != pugi::node_element)
            child = child.previous_sibling();
        if (!child)
            return last;
        last = node = child;
    }
}

struct TStringWriter : pugi::xml_writer {
    std::string Text;
    void write(const void *data, size_t size) override { Text.append(static_cast<const char *>(data), size); }
};

} // namespace

// Returns every kind of node, text and comments included; callers pick out elements with
// IsElement.
std::vector<TXMLNode> TXMLNode::ChildNodes() const
{
    std::vector<TXMLNode> children;
    for (pugi::xml_node child = FNode.first_child(); child; child = child.next_sibling())
        children.emplace_back(child);
    return children;
}

TXMLNode TXMLNode::AddChild(const char *name) { return TXMLNode(FNode.append_child(name)); }

void TXMLNode::SetAttribute(const char *name, const std::string &value)
{
    FNode.append_attribute(name).set_value(value.c_str());
}

void TXMLNode::SetAttribute(const char *name, std::int32_t value)
{
    // Stored as decimal text: -5 becomes "-5".
    FNode.append_attribute(name).set_value(std::to_string(value).c_str());
}

void TXMLSource::Open() { OpenDocument(false); }

std::string TXMLSource::OpenUpToDamage() { return OpenDocument(true); }

// Resets first, so a throw anywhere below leaves the source inactive with an empty document.
std::string TXMLSource::OpenDocument(bool keepWhatParses)
{
    FDocument.reset();
    FActive = false;
    // With no file name, an empty document opens for writing instead of raising an error.
    if (FFileName.empty()) {
        FActive = true;
        return {};
    }

    FdGuard in{::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        throw EXMLError(SystemReason("Cannot open", FFileName));
    struct stat st {};
    // fstat on the open descriptor checks the very file that is read, not whatever the path names
    // a moment later.
    if (::fstat(in.fd, &st) != 0)
        throw EXMLError(SystemReason("Cannot read", FFileName));
    // A directory, pipe or device is refused before any read; a pipe could block or never end.
    if (!S_ISREG(st.st_mode))
        throw EXMLError("Not a file: " + FFileName);
    // Checked before the buffer is allocated, so the limit bounds memory.
    if (static_cast<std::uint64_t>(st.st_size) > FMaxFileSize)
        throw EXMLError("File too large: " + FFileName);

    std::size_t size = static_cast<std::size_t>(st.st_size);
    TParserBuffer buffer = NewParserBuffer(size);
    if (!buffer)
        throw EXMLError("Out of memory reading " + FFileName);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(in.fd, buffer.get() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // n of zero means the file shrank after fstat. Only the size fstat gave is read, so any
        // growth since then is ignored.
        if (n <= 0)
            throw EXMLError(SystemReason("Cannot read", FFileName));
        got += static_cast<std::size_t>(n);
    }
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (const std::string declared = EncodingToDecode(std::string_view(buffer.get(), size)); !declared.empty()) {
        std::string text;
        try {
            text = DecodeToUTF8(std::string_view(buffer.get(), size), declared);
        } catch (const std::runtime_error &e) {
            throw EXMLError(FFileName + ": " + e.what());
        }
        size = text.size();
        buffer = NewParserBuffer(size);
        if (!buffer)
            throw EXMLError("Out of memory reading " + FFileName);
        std::memcpy(buffer.get(), text.data(), size);
        // The bytes are now UTF-8 whatever the declaration still names, so the parser is told the
        // encoding instead of detecting it.
        encoding = pugi::encoding_utf8;
    }
    // The document takes the buffer over, whatever the result.
    const pugi::xml_parse_result result =
        FDocument.load_buffer_inplace_own(buffer.release(), size, pugi::parse_default | pugi::parse_fragment, encoding);
    std::string damage;
    if (!result) {
        // After decoding, the offset counts bytes of the UTF-8 copy, not of the file.
        damage = FFileName + ": " + result.description() + " at byte " + std::to_string(result.offset);
        if (!keepWhatParses)
            throw EXMLError(damage);
        // The parser keeps what it built before the damage. An element whose start tag was cut
        // has only some of its attributes, the last of them perhaps cut as well: it goes.
        if (result.status == pugi::status_bad_start_element || result.status == pugi::status_bad_attribute)
            if (pugi::xml_node cut = LastElement(FDocument))
                cut.parent().remove_child(cut);
    }
    if (!FDocument.document_element())
        throw EXMLError(FFileName + ": no document element");
    // Parsed as a fragment so that nothing beside the document element is dropped unseen: a
    // well-formed document has that one element and no text around it.
    int elements = 0;
    for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            throw EXMLError(FFileName + ": text outside the document element");
    }
    // Zero is ruled out above, so any other count means more than one. Comments and processing
    // instructions beside the element are allowed.
    if (elements != 1)
        throw EXMLError(FFileName + ": more than one document element");
    FActive = true;
    return damage;
}

void TXMLSource::Close()
{
    FDocument.reset();
    FActive = false;
    // Clearing the name means that a following Open without SetFileName opens an empty document.
    FFileName.clear();
}

TXMLNode TXMLSource::CreateDocumentElement(const char *name)
{
    // Removes everything, declaration and comments included, so the new element is the only
    // top-level node.
    FDocument.remove_children();
    return TXMLNode(FDocument.append_child(name));
}

std::string TXMLSource::SaveToString() const
{
    TStringWriter writer;
    // Uses two-space indentation and UTF-8 output.
    FDocument.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(writer.Text);
}

void TXMLSource::SaveToFile(const std::string &path, mode_t newFileMode, TAtomicFile::TPermissions permissions) const
{
    try {
        WriteAtomically(path, SaveToString(), newFileMode, permissions);
    } catch (const std::system_error &e) {
        // Exceptions other than std::system_error pass through unchanged.
        throw EXMLError("Cannot write " + path + ": " + e.code().message());
    }
}

} // namespace vantorel
