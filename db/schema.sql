-- SPDX-License-Identifier: GPL-3.0-or-later
-- The task table. Rows are never physically deleted: DELT_ marks a removed
-- task. AUTOINCREMENT keeps an ID from ever being handed out twice, even
-- after the newest row was removed.
CREATE TABLE TBL_TASKS (
    ID    INTEGER PRIMARY KEY AUTOINCREMENT,
    TYPE_ INTEGER,
    DATE_ TEXT,
    TIME_ TEXT,
    CYCL_ INTEGER,
    FREQ_ INTEGER,
    WDAY_ INTEGER,
    TEXT_ TEXT,
    RUNA_ TEXT,
    DELT_ BOOLEAN NOT NULL DEFAULT FALSE
);
