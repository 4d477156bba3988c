// What the four families of kernel sets have in common.
//
// A kernel set is a stateless object whose operations, the kernels, are loops over sample buffers.
// Unless a kernel says otherwise:
//  - any thread may call it, and it neither allocates nor locks;
//  - it touches `count` frames of each buffer and nothing else, and none when `count` is 0 or below;
//  - client buffers need only the alignment of their samples, driver buffers none at all;
//  - gains are float32, also where the samples are float64.
//
// A set offers each operation for both precisions under one name, so a caller first picks the
// sub-interface: `IBufferOps<Sample>& ops = *holder.impl;`.
#pragma once

#include "cpu/isa.h"

#include <cstdint>
#include <memory>

namespace Kestrova::DSP {

using CPU::Isa;

class IKernelSetKind {
public:
    /// `Isa::GEN` for a generic set, however it was compiled, and `Isa::SSE3` for an SSE set.
    virtual Isa kindId() const = 0;

protected:
    ~IKernelSetKind() = default;
};

/// Owns the set that a family's factory picked for an instruction set. Making and destroying a
/// holder allocates, so neither belongs on an audio thread.
template <class Set>
class KernelSetHolder {
public:
    virtual ~KernelSetHolder() = default;

    /// Another set of the same family. The holder does not keep it.
    virtual std::unique_ptr<Set> create(Isa isa) const = 0;

    /// Never null.
    const std::unique_ptr<Set> impl;

protected:
    explicit KernelSetHolder(std::unique_ptr<Set> set) : impl(std::move(set)) {}
};

/// The holder of the family that `factory` makes. Like the factory, it throws `std::runtime_error`
/// for a value that is no `Isa`.
template <class Set, std::unique_ptr<Set> (*factory)(Isa)>
class FamilyHolder final : public KernelSetHolder<Set> {
public:
    explicit FamilyHolder(Isa isa) : KernelSetHolder<Set>(factory(isa)) {}

    std::unique_ptr<Set> create(Isa isa) const override { return factory(isa); }
};

} // namespace Kestrova::DSP
