-- The notes database Data/UserData.db. The statements before the first "-- version N" line are
-- the original table (schema version 0); each "-- version N" section is the step from N-1 to N,
-- run by the program in one transaction on an older database and recorded in user_version.
-- Statements end with ';' at the end of a line; a trigger ends with a line "end;".

-- One row per day key.
-- YearMonthStr: the day "YYYYMMDD" (Sunday's note is kept under Saturday's key).
-- Content: the note box's document as RTF. ContentBak: its plain text, lines joined by CR LF.
-- The key is indexed but not unique: rows made by other tools may repeat a key, and the first
-- row of a key is the one read and written.
create table tb_NewKQ (
    ID integer primary key,
    YearMonthStr text,
    Content blob,
    ContentBak text
);
create index ix_NewKQ_YearMonthStr on tb_NewKQ (YearMonthStr);

-- version 1
-- Full-text index of the plain text. Trigrams find the notes that hold every trigram of a word
-- of three or more characters, Chinese included, ignoring Latin case; the program then checks
-- the words in the text. Without positions (detail none) the index is a sixth of the size and a
-- save of a long note costs about half. The rows stay in tb_NewKQ only. The triggers keep the
-- index in the transaction of every write, so a rolled-back save leaves both as they were.
-- The step leaves the index empty: building it takes seconds for a notebook of years, and the
-- upgrade must not stand between the user and the window. Version 3 lists the notes it lacks
-- for the program to index in the background; a row without an index row (one per document
-- in tb_NewKQ_fts_docsize) gets one at its first write and is never removed from it.
create virtual table tb_NewKQ_fts using fts5(
    ContentBak, content = 'tb_NewKQ', content_rowid = 'ID', tokenize = 'trigram',
    detail = none
);
create trigger tr_NewKQ_fts_insert after insert on tb_NewKQ begin
    insert into tb_NewKQ_fts (rowid, ContentBak) values (new.ID, new.ContentBak);
end;
create trigger tr_NewKQ_fts_delete after delete on tb_NewKQ
when old.ID in (select id from tb_NewKQ_fts_docsize) begin
    insert into tb_NewKQ_fts (tb_NewKQ_fts, rowid, ContentBak)
        values ('delete', old.ID, old.ContentBak);
end;
-- A change of formatting alone leaves the plain text and so the index as they are.
create trigger tr_NewKQ_fts_update after update of ID, ContentBak on tb_NewKQ
when old.ID is not new.ID or old.ContentBak is not new.ContentBak begin
    insert into tb_NewKQ_fts (tb_NewKQ_fts, rowid, ContentBak)
        select 'delete', old.ID, old.ContentBak
        where old.ID in (select id from tb_NewKQ_fts_docsize);
    insert into tb_NewKQ_fts (rowid, ContentBak) values (new.ID, new.ContentBak);
end;

-- version 2
-- Earlier versions of each day's note: the note as it stood (RTF and plain text) at SavedAt,
-- milliseconds since 1970-01-01 UTC.
create table tb_NoteVersion (
    ID integer primary key,
    YearMonthStr text not null,
    SavedAt integer not null,
    Content blob,
    ContentBak text
);
create index ix_NoteVersion_Key on tb_NoteVersion (YearMonthStr, SavedAt);

-- version 3
-- The index follows the notes at a distance, so that a keystroke's save costs what it did
-- before the index (re-indexing a note at each save doubled it). A write of a note marks it
-- stale instead, keeping the text its index row was made from; search reads stale notes
-- whole, so results stay exact, and the program re-indexes a stale note once nobody is typing
-- into it (a later save of other days, or the next start). Writes by other programs are
-- marked the same way.
drop trigger if exists tr_NewKQ_fts_insert;
drop trigger if exists tr_NewKQ_fts_delete;
drop trigger if exists tr_NewKQ_fts_update;
-- Indexed: the text of the note's index row, when InIndex is 1 (0: the note has no row yet).
-- Only the first mark counts: later writes leave the row as it is.
create table tb_NoteStale (
    NoteID integer primary key,
    InIndex integer not null,
    Indexed text
);
-- The notes the index lacks: after an upgrade from the original table, all of them (a database
-- that reached version 1 earlier has every row indexed, and nothing is listed).
insert into tb_NoteStale (NoteID, InIndex, Indexed)
    select ID, 0, null from tb_NewKQ where ID not in (select id from tb_NewKQ_fts_docsize);
create trigger tr_NewKQ_stale_insert after insert on tb_NewKQ begin
    insert or ignore into tb_NoteStale (NoteID, InIndex, Indexed) values (new.ID, 0, null);
end;
-- A change of formatting alone leaves the plain text and so the index as they are.
create trigger tr_NewKQ_stale_update after update of ContentBak on tb_NewKQ
when old.ContentBak is not new.ContentBak begin
    insert or ignore into tb_NoteStale (NoteID, InIndex, Indexed)
        values (old.ID, 1, old.ContentBak);
end;
create trigger tr_NewKQ_stale_move after update of ID on tb_NewKQ
when old.ID is not new.ID begin
    insert or ignore into tb_NoteStale (NoteID, InIndex, Indexed)
        values (old.ID, 1, old.ContentBak);
    insert or ignore into tb_NoteStale (NoteID, InIndex, Indexed) values (new.ID, 0, null);
end;
create trigger tr_NewKQ_stale_delete after delete on tb_NewKQ begin
    insert or ignore into tb_NoteStale (NoteID, InIndex, Indexed)
        values (old.ID, 1, old.ContentBak);
end;

-- version 4
-- The database's identity: a random token made at creation and made anew at every migration and
-- in every backup copy. The program keeps a copy of it beside the write-ahead log, so that a log
-- left by a killed run is replayed only into the file it was written for.
create table tb_Identity (
    ID integer primary key check (ID = 1),
    Token text not null
);
insert into tb_Identity (ID, Token) values (1, lower(hex(randomblob(16))));

-- version 5
-- The state of syncing the notes with the user's calendar server, one row per day key.
-- Href: the day's resource on the server, null until it was uploaded or downloaded; ETag: the
-- server's tag of it as last seen; Base: the plain text (lines joined by LF) last agreed with the
-- server, the base of the three-way merge; Dirty: written here since then. The triggers set
-- Dirty on every write of a note, by any program, so the flags are the queue of days to upload
-- and survive a crash; the sync clears a flag in the transaction that records the upload.
create table tb_SyncDay (
    YearMonthStr text primary key,
    Href text,
    ETag text,
    Base text,
    Dirty integer not null default 0
);
-- Collection (the URL the state belongs to), SyncToken, Notebook (the identity of the database
-- the state was made for), Synced (the time of the last finished run).
create table tb_SyncMeta (
    Name text primary key,
    Value text
);
insert into tb_SyncDay (YearMonthStr, Dirty)
    select distinct YearMonthStr, 1 from tb_NewKQ where YearMonthStr is not null;
create trigger tr_NewKQ_sync_insert after insert on tb_NewKQ begin
    insert or ignore into tb_SyncDay (YearMonthStr) values (new.YearMonthStr);
    update tb_SyncDay set Dirty = 1 where YearMonthStr = new.YearMonthStr;
end;
create trigger tr_NewKQ_sync_update after update on tb_NewKQ
when old.ContentBak is not new.ContentBak or old.Content is not new.Content
    or old.YearMonthStr is not new.YearMonthStr begin
    insert or ignore into tb_SyncDay (YearMonthStr) values (new.YearMonthStr);
    update tb_SyncDay set Dirty = 1
        where YearMonthStr = new.YearMonthStr or YearMonthStr = old.YearMonthStr;
end;
create trigger tr_NewKQ_sync_delete after delete on tb_NewKQ begin
    update tb_SyncDay set Dirty = 1 where YearMonthStr = old.YearMonthStr;
end;

-- version 6
-- Birthdays, memorial days and anniversaries that come back every year. Only the date as the
-- family keeps it is stored; the days in each year are computed by the calendar.
-- Lunar: 1 when Month/Day are a lunar month and day (LeapMonth 1 for a leap month), 0 for a
-- Gregorian date. LeapRule: for a lunar month that some years repeat as a leap month, the day
-- in years without that leap month ('ordinary': in the ordinary month, 'skip': none) or with
-- it ('both': in both months). SinceYear: the first year (lunar for a lunar date), null when
-- unknown. RemindDays: days ahead a reminder is sent, 0 for none.
create table tb_Anniversary (
    ID integer primary key,
    Name text not null,
    Kind text not null default '生日' check (Kind in ('生日', '忌日', '纪念日', '其他')),
    Lunar integer not null default 1,
    Month integer not null check (Month between 1 and 12),
    Day integer not null check (Day between 1 and 31),
    LeapMonth integer not null default 0,
    LeapRule text not null default 'ordinary' check (LeapRule in ('ordinary', 'skip', 'both')),
    SinceYear integer,
    RemindDays integer not null default 1 check (RemindDays >= 0)
);
-- Reminders sent: one row per entry and day it falls on, so that none is sent twice, however
-- many programs check. SentAt: milliseconds since 1970-01-01 UTC.
create table tb_AnniversaryReminder (
    AnniversaryID integer not null,
    Day text not null,
    SentAt integer not null,
    primary key (AnniversaryID, Day)
);
create trigger tr_Anniversary_delete after delete on tb_Anniversary begin
    delete from tb_AnniversaryReminder where AnniversaryID = old.ID;
end;
