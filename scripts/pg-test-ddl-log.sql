-- The test offices' structure count: every structural change a test makes
-- in a schema of the test server counts up that schema's row here, through
-- event triggers, so that the fixture that lends one office to many tests
-- can tell a changed office by one look-up by key instead of comparing the
-- whole catalogue each time. Restarting a key generator is how the fixture
-- empties an office and changes nothing the fixture compares: not counted.
-- Temporary tables live in schemas of their own and are not counted either.
CREATE TABLE IF NOT EXISTS public.tv_ddl_count (
  schema_name text PRIMARY KEY,
  changes bigint NOT NULL
);

CREATE OR REPLACE FUNCTION public.tv_count_ddl(schemas text[]) RETURNS void LANGUAGE sql AS $$
  INSERT INTO public.tv_ddl_count AS c (schema_name, changes)
  SELECT DISTINCT s, 1 FROM unnest(schemas) s
   WHERE s IS NOT NULL AND s NOT LIKE 'pg\_temp%' AND s NOT LIKE 'pg\_toast%'
  ON CONFLICT (schema_name) DO UPDATE SET changes = c.changes + 1;
$$;

CREATE OR REPLACE FUNCTION public.tv_note_ddl() RETURNS event_trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM public.tv_count_ddl(ARRAY(SELECT schema_name FROM pg_event_trigger_ddl_commands()
                                     WHERE command_tag <> 'ALTER SEQUENCE'));
END $$;

CREATE OR REPLACE FUNCTION public.tv_note_drop() RETURNS event_trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM public.tv_count_ddl(ARRAY(SELECT schema_name FROM pg_event_trigger_dropped_objects()));
END $$;

DROP EVENT TRIGGER IF EXISTS tv_ddl_end;
CREATE EVENT TRIGGER tv_ddl_end ON ddl_command_end EXECUTE FUNCTION public.tv_note_ddl();
DROP EVENT TRIGGER IF EXISTS tv_sql_drop;
CREATE EVENT TRIGGER tv_sql_drop ON sql_drop EXECUTE FUNCTION public.tv_note_drop();
