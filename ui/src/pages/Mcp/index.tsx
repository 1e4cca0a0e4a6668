import { useCallback, useEffect, useRef, useState } from 'react';
import { App, Col, Form, Row } from 'antd';
import { PlugZap } from 'lucide-react';
import { errorMessage } from '../../lib/command';
import { isFormValidationError } from '../../lib/feedback';
import { executableDir } from '../../lib/ipc';
import { mcpApi, type Capability, type IssuedToken, type McpToken } from './api';
import { AuditCard } from './AuditCard';
import { CapabilitiesCard } from './CapabilitiesCard';
import { ClientsCard } from './ClientsCard';
import { IssueDialog, type IssueFormValues } from './IssueDialog';
import { IssuedTokenDialog } from './IssuedTokenDialog';
import { activeTokenCount, bridgeCommand, configSnippet, parseStoreScope } from './logic';
import { ServiceCard } from './ServiceCard';
import { SnippetCard } from './SnippetCard';
import { TokensCard } from './TokensCard';
import './mcp.css';

/** Tokens for AI assistants and the client configuration that starts our bridge. */
export default function McpPage() {
  const { message } = App.useApp();
  const [capabilities, setCapabilities] = useState<Capability[]>([]);
  const [tokens, setTokens] = useState<McpToken[]>([]);
  const [auditCount, setAuditCount] = useState(0);
  const [loading, setLoading] = useState(false);
  const [issueOpen, setIssueOpen] = useState(false);
  const [issuing, setIssuing] = useState(false);
  // The plain token lives only here, until its dialog is closed.
  const [issued, setIssued] = useState<IssuedToken | null>(null);
  const [programFolder, setProgramFolder] = useState<string>();
  const [form] = Form.useForm<IssueFormValues>();
  const alive = useRef(true);
  const issuingNow = useRef(false);

  const load = useCallback(() => {
    setLoading(true);
    return Promise.all([mcpApi.listCapabilities(), mcpApi.listTokens(), mcpApi.auditCount()])
      .then(([caps, list, count]) => {
        if (!alive.current) return;
        setCapabilities(caps);
        setTokens(list);
        setAuditCount(count);
      })
      .catch((err) => alive.current && void message.error(errorMessage(err)))
      .finally(() => alive.current && setLoading(false));
  }, [message]);

  useEffect(() => {
    alive.current = true;
    void load();
    executableDir()
      .then((dir) => alive.current && setProgramFolder(dir))
      .catch(() => undefined);
    return () => {
      alive.current = false;
    };
  }, [load]);

  const openIssue = (clientName?: string) => {
    if (clientName !== undefined) form.setFieldValue('name', clientName);
    setIssueOpen(true);
  };

  const issue = async () => {
    // A second click while the first is on its way would issue a token nobody sees.
    if (issuingNow.current) return;
    issuingNow.current = true;
    try {
      const values = await form.validateFields();
      setIssuing(true);
      const result = await mcpApi.issueToken(
        values.name ?? '',
        values.capabilities ?? [],
        parseStoreScope(values.storeScope),
      );
      if (!alive.current) return;
      setIssued(result);
      setIssueOpen(false);
      form.resetFields();
      void load();
    } catch (err) {
      if (!isFormValidationError(err)) void message.error(errorMessage(err));
    } finally {
      issuingNow.current = false;
      if (alive.current) setIssuing(false);
    }
  };

  const revoke = async (id: string) => {
    try {
      await mcpApi.revokeToken(id);
      void message.success('已吊销');
      void load();
    } catch (err) {
      void message.error(errorMessage(err));
    }
  };

  return (
    <div className="vl-mcp">
      <div className="vl-mcp-header">
        <h2 className="vl-mcp-title">
          <PlugZap size={20} color="var(--accent)" />
          MCP 接入
        </h2>
        <div className="vl-mcp-secondary">
          让 AI 客户端直接驱动 Velstrand 查店铺、查利润、优化广告、生成 Listing。<b>仅 stdio</b> 接入 · sidecar 纯代理 ·
          凭据永不暴露。
        </div>
      </div>

      <ServiceCard activeCount={activeTokenCount(tokens)} />
      <ClientsCard onConnect={openIssue} />
      <CapabilitiesCard capabilities={capabilities} loading={loading} />

      <Row gutter={20}>
        <Col span={12}>
          <TokensCard tokens={tokens} loading={loading} onIssue={() => openIssue()} onRevoke={revoke} />
        </Col>
        <Col span={12}>
          <AuditCard auditCount={auditCount} />
        </Col>
      </Row>

      <SnippetCard snippet={configSnippet(bridgeCommand(programFolder))} />

      <IssueDialog
        open={issueOpen}
        form={form}
        capabilities={capabilities}
        issuing={issuing}
        onIssue={() => void issue()}
        onCancel={() => setIssueOpen(false)}
      />
      <IssuedTokenDialog issued={issued} onClose={() => setIssued(null)} />
    </div>
  );
}
