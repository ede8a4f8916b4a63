// What code that runs after every framework teardown may still do: an exit
// hook built before the framework's first start-up object, and so run after
// its last teardown, reports an error and catches it, and gives a buffer back
// and asks for one. A fault ends the program with exit code 1 (a crash ends
// it anyway), which fails the test program.

#include "framework/memory/large_buffer_pool.h"
#include "framework/threads/error_post.h"
#include "framework/threads/exception.h"
#include "framework/threads/runtime_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReportFault() {
    try {
        PostError(MakeDefaultTarget(false), "late report", 7);
    } catch (const TException& report) {
        if (report.Code() != 7 || !report.Message() ||
            std::strcmp(report.Message()->Text(), "late report") != 0)
            return "the late report arrived changed";
        if (!report.Text() || !report.Text()->IsEmpty())
            return "the late report's base text is not the empty string";
        return "";
    }
    return "the late report was not thrown";
}

// A block given back goes straight to the system; one asked for is refused.
std::string BufferPoolFault() {
    LargeBufferPool pool;
    PoolBlock block = pool.TakeBlock(4096, false);
    if (!block.data)
        return "no block to give back";
    ReturnToProcessPool(block);
    if (block.data || pool.CachedCount(LargeBufferPool::BucketOfSize(4096)) != 0)
        return "the block given back did not go to the system";
    try {
        ProcessBufferPool();
    } catch (const TException&) {
        return "";
    }
    return "the process-wide pool served after its teardown";
}

struct AfterTheTeardowns {
    ~AfterTheTeardowns() {
        for (const std::string& fault : {ReportFault(), BufferPoolFault()}) {
            if (fault.empty())
                continue;
            std::fprintf(stderr, "after the teardowns: %s\n", fault.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
};

__attribute__((init_priority(101))) AfterTheTeardowns gAfterTheTeardowns;

} // namespace
