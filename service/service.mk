# tarvelo-suggest targets, included from the top Makefile (which defines NATIVE and BUILD).
#   service-start   start `tarvelo-suggest serve` on 127.0.0.1:8631 in the background, on the
#                   embedded WordNet sample inventory (built on first use), unless something
#                   already listens there; the pid goes to $(SERVICE_PID)
#   service-stop    stop only the server service-start started
#   test-service    the bounded loopback load run with wrk (ctest runs the rest)
#   bench-service   the benchmarks: import speed (full and 100 rows), lookup p50/p99 against
#                   the ORDER BY baseline, the search syntax against the plain word and the
#                   100,000-row CSV file, misspelt terms against the same words spelt right
#                   and the spelling table's size against the word index's, the worst lookup
#                   against a normal one, and pages per second over loopback with
#                   keep-alive against closing (wrk, 2 threads), a team's service through
#                   4 services in front of it (serve --upstream) against asked directly
#                   (tools/bench-upstream.sh), imports into PostgreSQL against SQLite, and
#                   lookups of an inventory in PostgreSQL against SQLite (bench-postgres); both
#                   on private clusters under $(BUILD)/bench/postgres

SUGGEST          := $(NATIVE)/service/tarvelo-suggest
SERVICE_DIR      := $(BUILD)/service
SERVICE_TSV      := $(SERVICE_DIR)/wordnet.tsv
SERVICE_RELATIONS := $(SERVICE_DIR)/wordnet-relations.tsv
SERVICE_SAMPLE   := $(SERVICE_DIR)/wordnet.db
SERVICE_DB       ?= $(SERVICE_SAMPLE)
SERVICE_PID      := $(SERVICE_DIR)/service.pid
SERVICE_LOG      := $(SERVICE_DIR)/service.log
SERVICE_LISTEN   ?= 127.0.0.1:8631
WORDNET_DIR      ?= /usr/share/wordnet
SERVICE_NOTE     := WordNet 3.0 lemmas; count = sense-tagged corpus frequency (cntlist.rev: times its senses were tagged in the SemCor texts). Corpus frequencies, not search volumes.

.PHONY: service-start service-stop test-service bench-service bench-postgres service-sample

service-sample: $(SERVICE_SAMPLE)

# The sample inventory, reproducibly from Debian's wordnet-base (same input, same rows).
$(SERVICE_TSV): $(NATIVE)/service/tarvelo-wordnet-inventory
	@mkdir -p $(SERVICE_DIR)
	@$(NATIVE)/service/tarvelo-wordnet-inventory $(WORDNET_DIR) > $@.tmp && mv $@.tmp $@

# Its relations (synonyms, kinds and what they are kinds of), for related keywords.
$(SERVICE_RELATIONS): $(NATIVE)/service/tarvelo-wordnet-relations
	@mkdir -p $(SERVICE_DIR)
	@$(NATIVE)/service/tarvelo-wordnet-relations $(WORDNET_DIR) > $@.tmp && mv $@.tmp $@

$(SERVICE_SAMPLE): $(SERVICE_TSV) $(SERVICE_RELATIONS) $(SUGGEST)
	@rm -f $@ $@-wal $@-shm $@.tmp $@.tmp-wal $@.tmp-shm
	@$(SUGGEST) --db $@.tmp import --no-progress --note "$(SERVICE_NOTE)" $(SERVICE_TSV) >/dev/null
	@$(SUGGEST) --db $@.tmp relations $(SERVICE_RELATIONS) >/dev/null
	@cp service/inventory/WORDNET-LICENSE $(SERVICE_DIR)/WORDNET-LICENSE
	@mv $@.tmp $@ && rm -f $@.tmp-wal $@.tmp-shm
	@echo "tarvelo-suggest: built the sample inventory $@ from WordNet ($(WORDNET_DIR))"

service-start: $(if $(filter $(SERVICE_SAMPLE),$(SERVICE_DB)),$(SERVICE_SAMPLE))
	@if [ -f $(SERVICE_PID) ] && kill -0 $$(cat $(SERVICE_PID)) 2>/dev/null && \
	    grep -q tarvelo-suggest /proc/$$(cat $(SERVICE_PID))/cmdline 2>/dev/null; then \
	    echo "tarvelo-suggest: already running (pid $$(cat $(SERVICE_PID)))"; \
	else \
	    rm -f $(SERVICE_PID); \
	    $(SUGGEST) --db $(SERVICE_DB) serve --listen $(SERVICE_LISTEN) --background \
	        --pid-file $(SERVICE_PID) --log $(SERVICE_LOG); status=$$?; \
	    if [ $$status -eq 3 ]; then echo "tarvelo-suggest: $(SERVICE_LISTEN) is already served; using that"; \
	    elif [ $$status -ne 0 ]; then exit $$status; fi; \
	fi

service-stop:
	@if [ -f $(SERVICE_PID) ]; then \
	    pid=$$(cat $(SERVICE_PID)); \
	    if kill -0 $$pid 2>/dev/null && grep -q tarvelo-suggest /proc/$$pid/cmdline 2>/dev/null; then \
	        kill -TERM $$pid; \
	        for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do \
	            kill -0 $$pid 2>/dev/null || break; sleep 0.1; done; \
	        echo "tarvelo-suggest: stopped (pid $$pid)"; \
	    fi; \
	    rm -f $(SERVICE_PID); \
	fi

# A bounded load run over loopback: a fresh server on its own port, 2 s of wrk, then every
# request must have been answered with 200.
TEST_SERVICE_LISTEN := 127.0.0.1:18639
test-service: $(SERVICE_SAMPLE)
	@pidfile=$(SERVICE_DIR)/test-service.pid; out=$(SERVICE_DIR)/test-service.wrk; \
	$(SUGGEST) --db $(SERVICE_SAMPLE) serve --listen $(TEST_SERVICE_LISTEN) --background \
	    --pid-file $$pidfile --log $(SERVICE_DIR)/test-service.log >/dev/null || exit 1; \
	timeout 20 wrk -t2 -c8 -d2s --timeout 2s \
	    'http://$(TEST_SERVICE_LISTEN)/d/searchinventory/suggestion/?term=dog' > $$out 2>&1; rc=$$?; \
	kill -TERM $$(cat $$pidfile) 2>/dev/null; \
	if [ $$rc -ne 0 ] || grep -qE 'Non-2xx|Socket errors' $$out || ! grep -q 'requests in' $$out; then \
	    echo "test-service: the load run failed:"; cat $$out; exit 1; fi; \
	echo "test-service: load run passed: $$(grep 'requests in' $$out | sed 's/^ *//'), no failed request"

BENCH_DIR    := $(BUILD)/bench
BENCH_LISTEN := 127.0.0.1:18638
bench-service:
	@$(NATIVE)/service/tarvelo-suggest-bench $(BENCH_DIR)
	@pidfile=$(BENCH_DIR)/bench-service.pid; \
	$(SUGGEST) --db $(BENCH_DIR)/bench.db serve --listen $(BENCH_LISTEN) --background \
	    --pid-file $$pidfile --log $(BENCH_DIR)/bench-service.log >/dev/null || exit 1; \
	for target in '/d/searchinventory/suggestion/?term=kalo' \
	    '/d/searchinventory/suggestion/?term=kalo%20milo%20neru' /about; do \
	    for mode in keep-alive close; do \
	        if [ $$mode = close ]; then header="-H Connection:close"; else header=""; fi; \
	        rate=$$(wrk -t2 -c32 -d5s $$header "http://$(BENCH_LISTEN)$$target" \
	            | awk '/Requests\/sec/ {print $$2} /Non-2xx|Socket errors/ {print "ERRORS:" $$0 > "/dev/stderr"}'); \
	        printf 'http: %-10s %-52s %10s pages/s (wrk, 2 threads, 32 connections, 5 s)\n' $$mode $$target $$rate; \
	        if [ $$mode = keep-alive ]; then kept=$$rate; else \
	            awk -v k=$$kept -v c=$$rate 'BEGIN {printf "http: keep-alive / close = %.2f x (goal: at least 1.5 x; keep-alive goal: 20,000 pages/s)\n", k / c}'; fi; \
	    done; \
	done; \
	kill -TERM $$(cat $$pidfile) 2>/dev/null; true
	@tools/bench-upstream.sh $(SUGGEST) $(BENCH_DIR)/bench.db $(BENCH_DIR)/keywords-1m.tsv \
	    $(BENCH_DIR)/upstream
	@$(MAKE) --no-print-directory bench-postgres

# The inventory in PostgreSQL against SQLite (PostgresBench.h), on a private cluster of the
# benchmark's own (tools/pg-cluster.sh), stopped again afterwards.
BENCH_PG := $(BENCH_DIR)/postgres
bench-postgres:
	@url=$$(tools/pg-cluster.sh start $(BENCH_PG)) || exit 1; \
	psql "$$url" -qc 'DROP DATABASE IF EXISTS bench WITH (FORCE)' \
	    -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0" || exit 1; \
	$(NATIVE)/service/tarvelo-suggest-bench $(BENCH_DIR) postgres \
	    "$$(echo "$$url" | sed 's|///postgres|///bench|')"; status=$$?; \
	tools/pg-cluster.sh stop $(BENCH_PG); exit $$status
