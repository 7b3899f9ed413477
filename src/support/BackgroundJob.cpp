/*
 * Turns a caught exception into the Russian words that run() in BackgroundJob.h stores as a job's
 * failure.
 */
#include "BackgroundJob.h"

#include <new>
#include <stdexcept>

namespace BackgroundJob {

QString failureOf(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(std::move(exception));
    } catch (const std::bad_alloc &) {
        // std::bad_alloc is caught ahead of std::exception, its base.
        return QStringLiteral("не хватило памяти");
    } catch (const std::exception &e) {
        return QStringLiteral("внутренняя ошибка программы (%1)").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return QStringLiteral("внутренняя ошибка программы");
}

} // namespace BackgroundJob
