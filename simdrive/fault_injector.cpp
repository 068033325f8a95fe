/*
 * Decides for each incoming command which fault rule, if any, makes it fail. Matches tests a
 * rule's command kind and its buffer, mode and offset narrowing. Check counts matches for each
 * rule and returns the first rule whose window holds the command.
 */
#include "simdrive/fault_injector.h"

namespace simdrive {
namespace {

bool Matches(const FaultRule& rule, const CdbFields& command) {
    if (!command.present) {
        return false;
    }
    switch (rule.command) {
        case FaultCommand::Inquiry:
            if (command.opcode != OP_INQUIRY)
                return false;
            break;
        case FaultCommand::TestUnitReady:
            if (command.opcode != OP_TEST_UNIT_READY)
                return false;
            break;
        case FaultCommand::ReadBuffer:
            if (command.opcode != OP_READ_BUFFER)
                return false;
            break;
        case FaultCommand::WriteBuffer:
            if (command.opcode != OP_WRITE_BUFFER)
                return false;
            break;
        case FaultCommand::Any:
            break;
    }
    // Buffer, mode and offset exist only in READ and WRITE BUFFER.
    const bool bufferCommand =
        command.opcode == OP_READ_BUFFER || command.opcode == OP_WRITE_BUFFER;
    if ((rule.buffer || rule.mode || rule.offset) && !bufferCommand) {
        return false;
    }
    return (!rule.buffer || *rule.buffer == command.buffer) &&
           (!rule.mode || *rule.mode == command.mode) &&
           (!rule.offset || *rule.offset == command.offset);
}

}  // namespace

// seen_ is sized from rules_ after the move; this works because rules_ is declared first and so is
// initialized first.
FaultInjector::FaultInjector(std::vector<FaultRule> rules)
    : rules_(std::move(rules)), seen_(rules_.size(), 0) {}

const FaultRule* FaultInjector::Check(const CdbFields& command) {
    const FaultRule* acting = nullptr;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const FaultRule& rule = rules_[i];
        if (!Matches(rule, command)) {
            continue;
        }
        // Every matching rule counts the command, even after an earlier rule already acts, so each
        // rule's window is independent. For example, skip 2 and count 1 fail only the third match
        // (index 2).
        const std::uint64_t index = seen_[i]++;
        const bool inWindow =
            index >= rule.skip && (!rule.count || index - rule.skip < *rule.count);
        if (inWindow && acting == nullptr) {
            acting = &rule;
        }
    }
    return acting;
}

}  // namespace simdrive
