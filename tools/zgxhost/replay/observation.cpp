#include "tools/zgxhost/replay/observation.h"

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

Report ValueDocument(const Value& value) { return Report::array({value.kind, value.ordinal, value.offset}); }

Value ValueFrom(const Report& document) {
    return {document.at(0).get<std::uint32_t>(), document.at(1).get<std::uint32_t>(),
            document.at(2).get<std::uint32_t>()};
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::vector<std::uint8_t> Unhex(const std::string& text) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    }
    return bytes;
}

}  // namespace

Report ObservationDocument(const ObservedCall& call) {
    Report document = Report::object();
    document["sequence"] = call.sequence;
    if (!call.notMade.empty()) document["notMade"] = call.notMade;
    if (call.result) document["result"] = ValueDocument(*call.result);
    Report written = Report::array();
    for (const ObservedBytes& bytes : call.written) {
        written.push_back(bytes.handedOut ? Report(Hex(bytes.bytes)) : Report(nullptr));
    }
    document["written"] = written;
    Report digests = Report::array();
    for (const ObservedDigest& digest : call.digests) {
        Report one = {{"handedOut", digest.handedOut}, {"pages", digest.pages}};
        if (digest.difference) {
            one["difference"] = {digest.difference->field, digest.difference->recorded, digest.difference->replayed};
        }
        digests.push_back(std::move(one));
    }
    document["digests"] = std::move(digests);
    Report pointers = Report::array();
    for (const Value& value : call.pointers) pointers.push_back(ValueDocument(value));
    document["pointers"] = pointers;
    Report hostCalls = Report::array();
    for (const HostLibraryCall& host : call.hostCalls) {
        hostCalls.push_back({host.function, ValueDocument(host.first), ValueDocument(host.second), host.text});
    }
    document["hostCalls"] = hostCalls;
    if (call.allocations) {
        Report allocations = Report::array();
        for (const RecordedAllocation& allocation : *call.allocations) {
            allocations.push_back({allocation.heap, allocation.bytes, ValueDocument(allocation.given)});
        }
        document["allocations"] = allocations;
    }
    if (call.freed) {
        Report freed = Report::array();
        for (const Value& value : *call.freed) freed.push_back(ValueDocument(value));
        document["freed"] = freed;
    }
    if (call.debuggerLines) document["debugger"] = *call.debuggerLines;
    return document;
}

ObservedCall ObservationFromDocument(const Report& document) {
    try {
        ObservedCall call;
        call.sequence = document.at("sequence").get<std::uint32_t>();
        if (document.contains("notMade")) call.notMade = document["notMade"].get<std::string>();
        if (document.contains("result")) call.result = ValueFrom(document["result"]);
        for (const Report& bytes : document.at("written")) {
            call.written.push_back(bytes.is_null() ? ObservedBytes{}
                                                   : ObservedBytes{true, Unhex(bytes.get<std::string>())});
        }
        for (const Report& value : document.at("pointers")) call.pointers.push_back(ValueFrom(value));
        for (const Report& digest : document.at("digests")) {
            ObservedDigest one{
                digest.at("handedOut").get<bool>(), digest.at("pages").get<std::vector<std::uint64_t>>(), {}};
            if (digest.contains("difference")) {
                const Report& difference = digest["difference"];
                one.difference =
                    DigestDifference{difference.at(0).get<std::string>(), difference.at(1).get<std::string>(),
                                     difference.at(2).get<std::string>()};
            }
            call.digests.push_back(std::move(one));
        }
        for (const Report& host : document.at("hostCalls")) {
            call.hostCalls.push_back({host.at(0).get<std::uint32_t>(), ValueFrom(host.at(1)), ValueFrom(host.at(2)),
                                      host.at(3).get<std::string>()});
        }
        if (document.contains("allocations")) {
            call.allocations.emplace();
            for (const Report& allocation : document["allocations"]) {
                call.allocations->push_back({allocation.at(0).get<std::uint32_t>(), allocation.at(1).get<std::uint32_t>(),
                                             ValueFrom(allocation.at(2))});
            }
        }
        if (document.contains("freed")) {
            call.freed.emplace();
            for (const Report& value : document["freed"]) call.freed->push_back(ValueFrom(value));
        }
        if (document.contains("debugger")) call.debuggerLines = document["debugger"].get<std::vector<std::string>>();
        return call;
    } catch (const Report::exception& error) {
        throw ToolError(std::string("the replay process left a document that zgxhost cannot read: ") + error.what());
    }
}

}  // namespace tolm::zgxhost
