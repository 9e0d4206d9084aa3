#include "run/conversion_run.h"

#include "catalogue/catalogue_formats.h"
#include "catalogue/catalogue_input.h"
#include "catalogue/field_conversion.h"
#include "catalogue/line_store.h"
#include "database/database_file.h"
#include "run/band_pass.h"
#include "run/band_schedule.h"
#include "system/extended_precision.h"

namespace tavirconv {

namespace {

double sort_step_of(window_operations& ops) {
    if (ops.is_checked(toggle::sort_tenth)) return 0.1;
    if (ops.is_checked(toggle::sort_one)) return 1.0;
    if (ops.is_checked(toggle::sort_three)) return 3.0;
    return 25.0;
}

constexpr std::int32_t powerdown_threshold = 100;

}  // namespace

std::string error_box_text(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

run_result start_run(window_operations& ops, const run_options& options) {
    // The thread that runs it may have been left at a lower precision, by
    // the system or by a library loaded into the window.
    use_extended_precision();
    run_result result;
    std::int32_t& stars_done = result.stars_done;
    try {
        const double sort_step = sort_step_of(ops);

        const std::string epoch_text = ops.text_of(edit_box::epoch);
        const real_conversion epoch = convert_real_field(epoch_text);
        if (epoch.fault != fp_fault::none) raise_fp_fault(epoch.fault);
        if (!epoch.ok) {
            ops.flag_epoch(true);
            result.ending = run_ending::epoch_rejected;
            return result;
        }
        ops.flag_epoch(false);

        const double max_magnitude = static_cast<double>(static_cast<extended>(ops.spin_position()) / 10);
        const catalogue_kind kind =
            ops.is_checked(toggle::sao_catalogue) ? catalogue_kind::sao : catalogue_kind::ppm;

        // The catalogue is read to its end before the database file is
        // touched, so an unreadable catalogue leaves an existing database as
        // it was.
        const std::vector<std::string> names =
            options.catalogue_names.empty()
                ? std::vector<std::string>{ops.text_of(kind == catalogue_kind::sao ? edit_box::sao_catalogue
                                                                                   : edit_box::ppm_catalogue)}
                : options.catalogue_names;
        const band_groups bands(sort_step, max_magnitude);
        // A catalogue whose format says why it cannot be read says so in a
        // message box, before the caption names the file.
        const auto unreadable = [&](const std::string& name, const std::string& message = {}) {
            if (!message.empty()) ops.show_message(message, "Error", message_icon::error);
            report_unreadable_catalogue(name.empty() ? names.front() : name, ops);
            result.ending = run_ending::load_failed;
            return result;
        };
        const reading_options reading{kind, options.position_epoch};
        catalogue_input input;
        reading_failure failure;
        if (!find_catalogue_files(names, options.format, kind, options.catalogue_from_standard_input, input, failure))
            return unreadable(failure.name, failure.message);

        // An empty catalogue tells no format: the format of an empty text of
        // the run's kind stands, its layout.
        const catalogue_format* format =
            options.format != nullptr ? options.format : detect_text_format({}, kind, {});
        line_store store;
        scanned_catalogue scanned;
        bool straightforward = options.straightforward && input.files.size() == 1 &&
                               (input.files[0].format == nullptr || input.files[0].format->layout() != nullptr);
        if (straightforward) {
            const catalogue_file& f = input.files[0];
            if (!load_catalogue(f.name, store, ops, f.standard_input)) {
                result.ending = run_ending::load_failed;
                return result;
            }
            // A catalogue of another format is read the default way.
            if (f.format == nullptr && store.count() > 0) {
                const catalogue_format* told = detect_text_format(f, kind, store.line(0));
                straightforward = told != nullptr && told->layout() != nullptr;
                if (straightforward) format = told;
            } else if (f.format != nullptr) {
                format = f.format;
            }
        }
        if (!straightforward) {
            store.clear();
            bool progress_shown = false;
            const scan_progress progress{[&](int percent) {
                                             progress_shown = true;
                                             ops.show_reading_progress(percent);
                                         },
                                         options.reading_progress_delay};
            const scan_result scan = scan_catalogue(input, reading, epoch.value, bands, options.scan,
                                                    options.rejects, progress, scanned);
            if (scan.error != 0) {
                if (progress_shown) ops.show_reading_progress(-1);
                return unreadable(scan.failed_name, scan.message);
            }
            if (scan.format != nullptr) format = scan.format;
            result.notes = scan.notes;
        }
        result.catalogue_read = true;
        result.rejected_lines = scanned.rejected_lines;
        result.record_word = format->record_word();
        // Only the reading through the line store reads by the layout.
        const catalogue_layout& layout = format->layout() != nullptr ? *format->layout() : layout_of(kind);

        // Written beside the database, which it replaces only when whole.
        database_replacement database(database_file_name(kind));
        if (database.create(build_header(kind, epoch_text)) < header_size) {
            ops.show_message("ERROR !!! Can\"t create file files. Close TAVIR", "Error", message_icon::error);
            result.ending = run_ending::header_short;
            return result;
        }

        const pass_setting setting{ops, layout, epoch.value, database.new_file(), options.kept_diagnostic_text};
        const auto pass = straightforward ? make_straightforward_pass(setting, store)
                                          : make_scanned_pass(setting, scanned, bands);
        band_schedule schedule(sort_step, max_magnitude);
        do {
            const band b = schedule.current();
            pass->write_band(b.start, b.width, stars_done);
            if (ops.stop_key_down()) {
                pass->end_run();
                database.put_in_place();
                result.ending = run_ending::stopped;
                return result;
            }
            const std::string progress = progress_line(b, stars_done);
            ops.set_status_text(progress);
            ops.set_caption(progress);
        } while (schedule.advance());
        pass->end_run();
        // On the disk before the Ready box, and before the power goes off.
        database.put_in_place();

        if (ops.is_checked(toggle::powerdown_enabled) && stars_done > powerdown_threshold) {
            ops.set_status_text(ops.power_down());
        } else {
            ops.show_message("Ready.   Stars done:" + std::to_string(stars_done), "Ready",
                             message_icon::information);
        }
        result.ending = run_ending::completed;
    } catch (const run_error& e) {
        result.ending = run_ending::failed;
        result.error_text = error_box_text(e.what());
    } catch (const std::bad_alloc&) {
        result.ending = run_ending::failed;
        result.error_text = error_box_text("Out of memory");
    }
    return result;
}

}  // namespace tavirconv
